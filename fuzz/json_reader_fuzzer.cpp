// Reads arbitrary texts with the JSON reader in both modes. Checks, besides
// memory safety and termination: the written tree is one line and reads back
// strictly, without errors, as the same tree, and writing it again gives the
// same text; a text the strict mode accepts reads the same tolerantly.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>

#include <wx/strconv.h>
#include <wx/string.h>

#include "json/json.h"

namespace {

// UTF-8 when the bytes are valid UTF-8, otherwise one character per byte.
wxString ToText(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size == 0) {
        return wxString();
    }
    wxString text = wxString::FromUTF8(bytes, size);
    if (text.empty()) {
        text = wxString(bytes, wxConvISO8859_1, size);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) {
        return 0;
    }
    const wxString text = ToText(data, size);
    using util::JsonReader;
    using util::JsonValue;
    using util::JsonWriter;

    JsonValue trees[2];
    int errors[2];
    for (const bool tolerant : {true, false}) {
        JsonValue& tree = trees[tolerant ? 0 : 1];
        errors[tolerant ? 0 : 1] = JsonReader::Parse(text, tree, tolerant);
        Check(!tree.IsMissing());

        const wxString written = JsonWriter::Write(tree);
        Check(written.Find('\n') == wxNOT_FOUND && written.Find('\r') == wxNOT_FOUND);
        JsonValue again;
        Check(JsonReader::Parse(written, again, false) == 0);
        Check(again == tree);
        Check(JsonWriter::Write(again) == written);
    }
    Check(errors[0] <= errors[1]);
    if (errors[1] == 0) {
        Check(errors[0] == 0 && trees[0] == trees[1]);
    }
    return 0;
}

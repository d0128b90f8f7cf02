#include "protocol/answer_block.h"

#include <cstdlib>
#include <cstring>

namespace answer_block {

const char* Text(const std::string& text, unsigned int* length) {
    *length = 0;
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    *length = static_cast<unsigned int>(text.size() + 1);
    return block;
}

const char* Json(const util::JsonValue& value, unsigned int* length) {
    // The text must outlive its UTF-8 view, which may point into it.
    const wxString text = util::JsonWriter::Write(value);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return Text(std::string(utf8.data(), utf8.length()), length);
}

}  // namespace answer_block

// Reads arbitrary opening messages as a page would send them, opens their
// first token with both keys, and checks, besides memory safety: a first
// token that opens gives the bytes after the check word as the client key
// (and wrapping "QRX1" + that key again opens to the same key), a version
// token gives 0 or 1, a capabilities token only known capabilities, and the first token is the text
// before the first comma.
#include "fuzz_check.h"

#include <cstdint>
#include <string>

#include "http/utility.h"
#include "util/auth.h"
#include "wtc/wtc-private.h"

namespace {

const std::string kIdentified = "identified-key-of-the-fuzzer";
const std::string kAnonymous = "anonymous-key-of-the-fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) {
        return 0;  // the agent refuses larger messages before opening
    }
    const wxString text = http::Utility::DecodeWire(reinterpret_cast<const char*>(data), size);
    const wtc::OpeningRead read = _wtcReadOpeningMessage(kIdentified, text);
    Check(text.StartsWith(read.firstToken));
    Check(read.firstToken.Find(',') == wxNOT_FOUND);
    if (read.protocolVersion) {
        Check(*read.protocolVersion == 0 || *read.protocolVersion == 1);
    }
    // Only known capabilities, and only when the message names the token.
    if (read.capabilities) {
        Check((*read.capabilities & ~wtc::kEveryCapability) == 0);
        Check(text.Find(",cap=") != wxNOT_FOUND);
    }
    for (const std::string& key : {kIdentified, kAnonymous}) {
        const std::optional<std::string> clientKey = _wtcOpenFirstToken(key, read.firstToken);
        if (!clientKey) {
            continue;
        }
        const std::string plain = "QRX1" + *clientKey;
        const std::string again = util::auth::Encode(key.c_str(), plain.data(), plain.size());
        const std::optional<std::string> reopened =
            _wtcOpenFirstToken(key, wxString::FromUTF8(again.c_str()));
        Check(reopened && *reopened == *clientKey);
    }
    return 0;
}

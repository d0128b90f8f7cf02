// Decodes arbitrary texts with both base64 decoders and the strict one, and
// the decoded bytes as session texts. Checks, besides memory safety: the
// lenient decoders agree with each other and with re-encoding, a text the
// strict decoder accepts decodes the same leniently, and a UTF-8 text that was
// decoded encodes back to the same bytes.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/base64.h"
#include "util/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) {
        return 0;
    }
    const auto* text = reinterpret_cast<const char*>(data);
    namespace base64 = util::base64;

    const std::string standard = base64::Decode(text, size);
    const std::string urlSafe = base64::UrlSafeDecode(text, size);
    // Both decoders read both alphabets' extra characters alike.
    Check(standard == urlSafe);
    Check(standard.size() <= size / 4 * 3 + 2);
    Check(base64::Decode(base64::Encode(standard.data(), standard.size()).c_str(),
                         (standard.size() + 2) / 3 * 4) == standard);
    Check(base64::UrlSafeDecode(base64::UrlSafeEncode(standard.data(), standard.size()).c_str(),
                                (standard.size() + 2) / 3 * 4) == standard);

    std::string strict = "unset";
    if (base64::DecodeStrict(text, size, &strict)) {
        Check(strict == standard);
        Check(base64::Encode(strict.data(), strict.size()).size() == size);
    } else {
        Check(strict.empty());
    }

    const wxString decoded = util::DecodeSessionString(util::kCodePageUtf8, standard.c_str());
    if (!decoded.empty()) {
        Check(util::EncodeSessionString(util::kCodePageUtf8, decoded) ==
              std::string(standard.c_str()));
    }
    const wxString latin1 = util::DecodeSessionString(0, standard.c_str());
    Check(util::EncodeSessionString(0, latin1) == std::string(standard.c_str()));
    return 0;
}

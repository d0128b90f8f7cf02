#include "http/accept_key.h"

#include <openssl/evp.h>

#include <string>

#include "http/utility.h"

namespace http {

wxString WebSocketAcceptKey(const wxString& key) {
    const std::string input = Utility::ToUtf8(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_sha1(), nullptr) != 1) {
        return wxString();
    }
    unsigned char encoded[64] = {};
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
    return wxString::FromAscii(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

}  // namespace http

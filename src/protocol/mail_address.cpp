#include "protocol/mail_address.h"

#include <string>

namespace protocol {
namespace {

// Characters that stand for themselves in a mailto address; "@" keeps
// addresses readable to mail programs that do not decode the recipient part,
// and "," separates several recipients.
bool IsPlain(unsigned char c, bool recipient) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
            return true;
        case '@':
        case ',':
            return recipient;
        default:
            return false;
    }
}

std::string Encode(const wxString& value, bool recipient) {
    static const char kHex[] = "0123456789ABCDEF";
    const wxScopedCharBuffer utf8 = value.utf8_str();
    const char* bytes = utf8.data();
    const size_t size = utf8.length();
    std::string encoded;
    encoded.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
                ++i;
            }
            encoded += "%0D%0A";
        } else if (IsPlain(c, recipient)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace

std::string MailToAddress(const MailFields& mail) {
    std::string address = "mailto:" + Encode(mail.to, true);
    const std::pair<const char*, const wxString*> parameters[] = {
        {"cc=", &mail.cc}, {"bcc=", &mail.bcc}, {"subject=", &mail.subject}, {"body=", &mail.body}};
    char separator = '?';
    for (const auto& [name, value] : parameters) {
        if (value->empty()) {
            continue;
        }
        address += separator;
        address += name;
        address += Encode(*value, std::string(name) == "cc=" || std::string(name) == "bcc=");
        separator = '&';
    }
    return address;
}

}  // namespace protocol

// The "mailto:" address of a mail that the desktop's mail program composes.
#pragma once

#include <wx/string.h>

namespace protocol {

struct MailFields {
    wxString to, cc, bcc, subject, body;
};

// "mailto:" followed by the recipients and the "cc=", "bcc=", "subject=" and
// "body=" parameters that are not empty, every value percent-encoded from its
// UTF-8 bytes; a line break (CR LF, LF or CR) becomes "%0D%0A".
std::string MailToAddress(const MailFields& mail);

}  // namespace protocol

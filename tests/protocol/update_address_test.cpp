// Which addresses the agent's own update may be fetched from: https on the
// host of the session's origin, nothing that could lead the transfer
// elsewhere.
#include <gtest/gtest.h>

#include "protocol/update_address.h"

namespace {

struct Case {
    const char* address;
    const char* origin;
    bool allowed;
};

TEST(UpdateAddress, OnlyHttpsOnTheSessionsOwnHost) {
    const Case cases[] = {
        {"https://erp.example.com/quorix/setup.exe", "https://erp.example.com", true},
        // Another port of the same host, a page served over http, case and
        // a trailing dot name the same server.
        {"https://erp.example.com:8443/setup.exe", "https://erp.example.com", true},
        {"https://erp.example.com/setup.exe", "http://erp.example.com:8080", true},
        {"HTTPS://ERP.Example.com./setup.exe", "https://erp.example.com", true},
        {"https://127.0.0.1:4443/localfs:C:/x.exe", "https://127.0.0.1:4443", true},
        {"https://[::1]:4443/x.exe", "https://[::1]", true},
        {"https://erp.example.com", "https://erp.example.com", true},
        // Plain http, other schemes, another host.
        {"http://erp.example.com/setup.exe", "https://erp.example.com", false},
        {"ftp://erp.example.com/setup.exe", "https://erp.example.com", false},
        {"file:///C:/setup.exe", "https://erp.example.com", false},
        {"https://evil.example.net/setup.exe", "https://erp.example.com", false},
        {"https://erp.example.com.evil.net/setup.exe", "https://erp.example.com", false},
        {"https://example.com/setup.exe", "https://erp.example.com", false},
        // Authorities a transfer could read as another host.
        {"https://erp.example.com@evil.net/setup.exe", "https://erp.example.com", false},
        {"https://erp.example.com\\@evil.net/setup.exe", "https://erp.example.com", false},
        {"https://erp.example.com%2f@evil.net/", "https://erp.example.com", false},
        {"https://erp.example.com /setup.exe", "https://erp.example.com", false},
        {"https://[::1/x.exe", "https://[::1]", false},
        // No origin, or nothing to compare.
        {"https://erp.example.com/setup.exe", "", false},
        {"https://erp.example.com/setup.exe", "null", false},
        {"https:///setup.exe", "https://erp.example.com", false},
        {"", "https://erp.example.com", false},
        {"setup.exe", "https://erp.example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ferloUpdateAddressAllowed(wxString::FromUTF8(c.address), wxString::FromUTF8(c.origin)),
            c.allowed)
            << c.address << " from " << c.origin;
    }
}

}  // namespace

// What the Windows program's server shows pages: its own Server header and
// plain-text bodies "(code) reason" for every code but 200 and 101.
#include <gtest/gtest.h>

#include <string>

#include "http/response.h"

namespace {

using http::Response;
using http::Status;

std::string Body(const Response& response) {
    return std::string(static_cast<const char*>(response.GetBody().GetData()),
                       response.GetBody().GetDataLen());
}

TEST(WindowsServerStyle, CodesCarryPlainTextBodies) {
    const struct {
        Status::StatusCode code;
        const char* body;  // empty: no body and no headers
    } cases[] = {
        {Status::BadRequest, "(400) Bad Request"},
        {Status::NotFound, "(404) Not Found"},
        {Status::Forbidden, "(403) Forbidden"},
        {Status::InternalServerError, "(500) Internal Server Error"},
        {Status::OK, ""},
        {Status::SwitchingProtocols, ""},
    };
    for (const auto& c : cases) {
        const Response response(nullptr, nullptr, c.code);
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(Body(response), c.body);
        if (*c.body != '\0') {
            EXPECT_EQ(response.GetHeaders()["Content-Type"], "text/plain; utf-8");
            EXPECT_EQ(response.GetHeaders()["Content-Length"],
                      std::to_string(Body(response).size()));
        } else {
            EXPECT_EQ(response.GetHeaders()["Content-Type"], "");
        }
    }
}

TEST(WindowsServerStyle, TheServerHeaderNamesTheWindowsProgram) {
    Response response(nullptr, nullptr, Status::OK);
    ASSERT_TRUE(response.MakeFromText("pong", "text/plain"));
    EXPECT_EQ(response.GetHeaders()["Server"], "Quorix (2.0) (Windows)");
}

}  // namespace

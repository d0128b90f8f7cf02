// The built-in error page templates for codes 400 and 404. Placeholders
// "%CODE%", "%DESCRIPTION%", "%METHOD%" and "%URI%" are filled per response.
#pragma once

namespace http {

extern const char* const PAGE400;
extern const char* const PAGE404;

}  // namespace http

#include "http/context.h"

#include <wx/filefn.h>

namespace http {

Context::Context() : documentRoot(wxGetCwd()) {
    defaultDocuments.Add("index.htm");
    defaultDocuments.Add("index.html");
    defaultDocuments.Add("default.htm");
    defaultDocuments.Add("default.html");
}

}  // namespace http

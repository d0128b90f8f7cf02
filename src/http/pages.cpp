#include "http/pages.h"

namespace http {

#define QUORIX_PAGE(TITLE, TEXT)                                                              \
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "                       \
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"                            \
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">"                                           \
    "<head>\t<title>" TITLE                                                                   \
    "</title>\t<style type=\"text/css\">\t* { font-family: Arial, "                           \
    "Helvetica, sans-serif; }\th1 { color: #039; }\tp { color: #333; }\thr { color:#36c; }  " \
    "</style></head><body>\t<h1>" TITLE "</h1>\t<hr />\t<p>" TEXT                             \
    "</p>\t<div style=\"border: "                                                             \
    "1px solid #ccc\">\t<dl>\t\t<dt>Method</dt><dd>%METHOD%</dd>\t\t<dt>Requested "           \
    "URI</dt><dd>%URI%</dd>\t</dl>\t</div></body></html>"

const char* const PAGE400 =
    QUORIX_PAGE("400 - Bad Request",
                "The request could not be understood by the server due to malformed syntax.");
const char* const PAGE404 =
    QUORIX_PAGE("404 - Not Found", "The server has not found anything matching the Request-URI.");

#undef QUORIX_PAGE

}  // namespace http

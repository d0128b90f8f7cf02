// The companion component is not part of the Windows program yet: an alias
// request (execution family, BUILD ALIAS) gets the answer of a program built
// without it.
#include "protocol/ferlo.h"

std::string ferloBuildAlias(const char*, unsigned short, Worker*) {
    return "{\"response\": false}";
}

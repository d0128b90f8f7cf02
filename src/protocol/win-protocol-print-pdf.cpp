// The print family's PDF commands in the Windows program. PDF documents are
// printed there through an outside viewer component, which this program
// does not have yet: both commands answer FALSE and print nothing.
#include <wx/log.h>

#include "logging/relay.h"
#include "protocol/print-private.h"

namespace print_family {

const char* PrintPdf(const Call& call) {
    QX_LOG_DEBUG("\tstampa PDF non disponibile in questa versione");
    return call.Bool(false);
}

const char* PrintLocalPdf(const Call& call) {
    QX_LOG_DEBUG("\tstampa PDF non disponibile in questa versione");
    return call.Bool(false);
}

}  // namespace print_family

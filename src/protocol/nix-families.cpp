#include "protocol/families.h"

#include "protocol/exec.h"
#include "protocol/ferlo.h"
#include "protocol/filesystem.h"
#include "protocol/invoke.h"
#include "protocol/protocol-clipboard.h"
#include "protocol/protocol-info.h"
#include "protocol/protocol-print.h"

void wtcRegisterFamilies(wtc::FamilyTable& families) {
    // One line per family, as each is built (family 7, TCP, is not routed by
    // this build).
    families.Set(kFileSystemFamily, wtcFileSystemHandler);
    families.Set(1, wtcPrintHandler);
    families.Set(4, wtcExecHandler);
    families.Set(6, wtcClipboardHandler);
    families.Set(100, wtcFERLOCallHandler);
    families.Set(111, wtcInfoHandler);
    families.Set(120, wtcInvokeHandler);
    // A print job's line goes to its open spool file: a job's lines leave
    // their answers in one write instead of one each.
    families.MarkQuick(1, 4);
}

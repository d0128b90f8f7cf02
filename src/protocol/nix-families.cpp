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
    // A print job's line goes to its open spool file, and the session's text
    // encoding and client program values are kept in memory: these run on the
    // connection's thread when its worker is idle, and a run of them leaves
    // its answers in one write instead of one each.
    families.MarkQuick(1, 4);
    families.MarkQuick(111, 0);
    families.MarkQuick(111, 1);
}

#include "protocol/families.h"

#include "protocol/exec.h"
#include "protocol/ferlo.h"
#include "protocol/filesystem.h"
#include "protocol/invoke.h"
#include "protocol/media.h"
#include "protocol/protocol-clipboard.h"
#include "protocol/protocol-info.h"
#include "protocol/protocol-print.h"
#include "protocol/protocol-tcp.h"
#include "protocol/registry.h"

void wtcRegisterFamilies(wtc::FamilyTable& families) {
    // The Windows program's families, one line each, its own registry (3)
    // and media (8) among them. COM objects (9) are not routed: like any
    // unknown family they are answered {"response": false}.
    families.Set(1, wtcPrintHandler);
    families.Set(kFileSystemFamily, wtcFileSystemHandler);
    families.Set(3, wtcRegistryHandler);
    families.Set(4, wtcExecHandler);
    families.Set(6, wtcClipboardHandler);
    families.Set(7, wtcTCPHandler);
    families.Set(8, wtcMediaHandler);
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

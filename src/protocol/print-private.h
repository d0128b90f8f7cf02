// Declarations the print family's files share.
#pragma once

#include <wx/string.h>

#include <span>
#include <string>

namespace print {
class CobolPrint;
class Job;
class Printer;
}  // namespace print
namespace util {
class BufferReader;
}
class Worker;

namespace print_family {

// One sub-command being answered.
struct Call {
    Worker* worker;
    util::BufferReader& reader;
    unsigned int* length;
    unsigned short id;  // the worker identifier of the log lines

    print::Printer& Printer() const;
    // The session's text encoding.
    int CodePage() const;
    // Logs "\tjob di stampa corrente %hu" and returns the current job.
    unsigned LogCurrentJob() const;
    // The worker's last spool error := the printer's spool error for jobId.
    void KeepSpoolError(unsigned jobId) const;
    // The worker's last spool error := the agent's last spool error.
    void KeepLastSpoolErrNo() const;

    const char* Text(const std::string& text) const;
    const char* Bool(bool value) const;
    const char* ErrCode(int error) const;
    const char* RetCode(bool value) const;  // with the worker's last spool error
};

// Page text as the bytes the print system reads (UTF-8).
std::string Utf8(const wxString& text);
// The 0-based slot of a fileId that addresses an open job, or -1.
int OpenSlot(const Call& call, unsigned short fileId);

// The current job when it names a slot that holds a job; otherwise null.
print::Job* CurrentSlotJob(const Call& call);

struct SubCommand {
    unsigned short number;
    const char* name;
    const char* (*run)(const Call&);
};
// The sub-commands that this build has or answers its own way, looked up
// before the shared ones (nix-/win-protocol-print-jobs.cpp).
std::span<const SubCommand> PlatformSubCommands();
// Logs a sub-command's title line in this build's format.
void LogSubCommand(const char* name, const Call& call);

// Sub-commands by group.
const char* GetPrinters(const Call& call);
const char* GetMedia(const Call& call);
const char* GetPrinterStatus(const Call& call);
const char* ListPrinters(const Call& call);
const char* GetInfo(const Call& call);
const char* PrintPdf(const Call& call);
const char* PrintLocalPdf(const Call& call);

const char* GetMargins(const Call& call);
// GET MARGINS' answer: {"response": {"units", "top", "left", "bottom", "right"}}.
const char* MarginsAnswer(const Call& call, int units, int top, int left, int bottom, int right);
const char* SetMargins(const Call& call);
const char* GetPageLayout(const Call& call);
const char* GraphDraw(const Call& call);
const char* GraphBrush(const Call& call);
const char* GraphPen(const Call& call);
const char* MoveToPos(const Call& call);
const char* SetTextColor(const Call& call);
const char* SetFont(const Call& call);
const char* SetStdFont(const Call& call);
const char* SetPageLines(const Call& call);
const char* SetColumns(const Call& call);
const char* SetDataColumns(const Call& call);
const char* ClearColumns(const Call& call);
const char* ClearDataColumns(const Call& call);

// What the Windows build's engine commands share
// (win-protocol-print-engine.cpp): the session's print engine; logging its
// current job ("\tjob di stampa corrente %hu") and returning it; the
// worker's last spool error := the engine's last Windows error.
print::CobolPrint& Engine(const Call& call);
unsigned LogEngineJob(const Call& call);
void KeepEngineError(const Call& call);

// The Windows build's layout commands, answered by the session's print
// engine (win-protocol-print-engine.cpp).
const char* EngineGetMargins(const Call& call);
const char* EngineSetMargins(const Call& call);
const char* EngineGetPageLayout(const Call& call);
const char* EngineSetStdFont(const Call& call);
const char* EngineSetPageLines(const Call& call);
const char* EngineGetSpoolErr(const Call& call);
// Graphics and bitmaps (win-protocol-print-graphics.cpp).
const char* EngineGraphDraw(const Call& call);
const char* EngineGraphBrush(const Call& call);
const char* EngineGraphPen(const Call& call);
const char* EngineMoveToPos(const Call& call);
const char* EnginePrintBitmap(const Call& call);
// Fonts, colour and columns (win-protocol-print-columns.cpp).
const char* EngineSetTextColor(const Call& call);
const char* EngineSetFont(const Call& call);
const char* EngineGetCapabilities(const Call& call);
const char* EngineSetColumns(const Call& call);
const char* EngineSetDataColumns(const Call& call);
const char* EngineClearColumns(const Call& call);
const char* EngineClearDataColumns(const Call& call);
// SET PRINTER and WIN SETUP on the engine's printer settings
// (win-protocol-print-settings.cpp).
const char* EngineSetPrinter(const Call& call);
const char* EngineWinSetup(const Call& call);

}  // namespace print_family

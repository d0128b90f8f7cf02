// Answers the desktop's print dialog from within the program, as a user would,
// for the tests that drive the real program: the dialog is the real one and
// stays open until the test writes its answer into a file.
#pragma once

#include <wx/string.h>
#include <wx/timer.h>

namespace ui {

// While it lives (around a print that shows the dialog), looks now and then
// for an open print dialog and for the answer file. "cancel" presses Cancel;
// "print QUEUE" selects the destination QUEUE in the dialog's list, as a click
// on its row does, and presses Print once the dialog allows it; "print QUEUE
// all" chooses "all pages" as well. The file is
// removed once the answer was given, which tells the test that it was. An
// empty file name answers nothing (the user does).
class PrintDialogAnswer : public wxTimer {
  public:
    explicit PrintDialogAnswer(const wxString& answerFile);
    ~PrintDialogAnswer() override;
    PrintDialogAnswer(const PrintDialogAnswer&) = delete;
    PrintDialogAnswer& operator=(const PrintDialogAnswer&) = delete;

    void Notify() override;

  private:
    wxString answerFile_;
};

// Presses Cancel in the desktop's print dialog when one is open; false when
// none is (not shown yet, or already answered).
bool CancelOpenPrintDialog();

}  // namespace ui

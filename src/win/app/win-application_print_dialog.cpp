// The main-thread side of WIN SETUP: the system's print dialog, the printer
// the session prints to shown first, and the printer and settings the user
// chose handed back to the asking worker.
// The application's header brings winsock2.h before windows.h, as the
// sockets need; the dialog's header comes after both.
#include "win/app/win-application.h"

#include <commdlg.h>

#include <cstring>

namespace win {

namespace {

// A movable block naming printer, as the dialog takes its first choice.
HGLOBAL DeviceNames(const wxString& printer) {
    const std::wstring name = printer.ToStdWstring();
    const size_t offset = sizeof(DEVNAMES) / sizeof(wchar_t) + 1;
    // Driver and port are empty texts after the device's name.
    const size_t chars = offset + name.size() + 1 + 2;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, chars * sizeof(wchar_t));
    if (block == nullptr) {
        return nullptr;
    }
    auto* names = static_cast<DEVNAMES*>(::GlobalLock(block));
    auto* text = reinterpret_cast<wchar_t*>(names);
    names->wDeviceOffset = static_cast<WORD>(offset);
    std::memcpy(text + offset, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    names->wDriverOffset = static_cast<WORD>(offset + name.size() + 1);
    names->wOutputOffset = static_cast<WORD>(offset + name.size() + 2);
    ::GlobalUnlock(block);
    return block;
}

// Reads the dialog's answer into choice; false when it names no printer.
bool ReadChoice(const PRINTDLGW& dialog, wtc::PrintDialogChoice& choice) {
    if (dialog.hDevNames != nullptr) {
        if (const auto* names = static_cast<const DEVNAMES*>(::GlobalLock(dialog.hDevNames))) {
            choice.printer =
                wxString(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset);
            ::GlobalUnlock(dialog.hDevNames);
        }
    }
    if (dialog.hDevMode != nullptr) {
        if (const auto* mode = static_cast<const DEVMODEW*>(::GlobalLock(dialog.hDevMode))) {
            const size_t size = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
            if (size <= ::GlobalSize(dialog.hDevMode)) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(mode);
                choice.deviceMode.assign(bytes, bytes + size);
            }
            ::GlobalUnlock(dialog.hDevMode);
        }
    }
    return !choice.printer.empty();
}

}  // namespace

void WinApplication::OnEvtPrintDialog(wxThreadEvent& event) {
    std::shared_ptr<const ui::DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;  // withdrawn before the main thread saw it
    }
    const ui::PrintDialogCall& call = std::get<ui::PrintDialogCall>(*request);
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainFrame_ != nullptr ? static_cast<HWND>(mainFrame_->GetHWND()) : nullptr;
    dialog.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE |
                   (call.request.flags != 0 ? PD_PRINTSETUP : 0);
    if (!call.request.printer.empty()) {
        dialog.hDevNames = DeviceNames(call.request.printer);
    }
    int result = 0;
    if (::PrintDlgW(&dialog) && ReadChoice(dialog, *call.choice)) {
        result = 1;
    }
    if (dialog.hDevNames != nullptr) {
        ::GlobalFree(dialog.hDevNames);
    }
    if (dialog.hDevMode != nullptr) {
        ::GlobalFree(dialog.hDevMode);
    }
    desk_->Calls().Finish(event.GetExtraLong(), result, wxString());
}

}  // namespace win

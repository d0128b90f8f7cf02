// The images embedded in the program (drawn by tools/draw_icons.py).
#pragma once

#include <wx/bitmap.h>

#include <string>

namespace ui {

// The tray and application icon (64 by 64) and the About box's splash
// bitmap, decoded from their PNG bytes; the PNG handler must be registered.
wxBitmap TrayIconBitmap();
wxBitmap SplashBitmap();
// The tray icon's PNG bytes, for a copy on disk that other programs read.
std::string TrayIconPng();

}  // namespace ui

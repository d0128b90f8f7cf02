// Declarations the print engine's files share.
#pragma once

#include <windows.h>

#include <string>

#include "print/cobol_columns.h"
#include "print/win-cobol_print.h"

namespace print {

// Larger sizes are no text a page can hold.
inline constexpr unsigned kMaxFontPoints = 1000;

// A font of the request's face and size (height points x dpiY / 72, weight
// 700 or 400, italic or not); null when GDI makes none.
HFONT CreateRequestedFont(const cobol::FontRequest& font, int dpiY);

// Draws a line of text in the page columns of state's job at its cursor:
// cut at the data columns, piece i in page column i. The dots by which the
// tallest column text exceeds the line height, or -1 when drawing failed.
int DrawInColumns(CobolState& state, const std::wstring& text);

}  // namespace print

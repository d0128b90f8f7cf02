// PJL/PCL byte sequences that frame and position a line-printer job.
#pragma once

#include <string>

namespace print {

// Universal exit, the PJL job name, entry into PCL, line-termination mode 0
// and printer reset.
std::string initPCL(const std::string& name);
// CR FF when type is 1 or more, then universal exit, "@PJL EOF" and a final
// universal exit.
std::string endPCL(int type);
// The cursor positioning sequence for (x, y), the text and CR.
std::string printToPos(unsigned short x, unsigned short y, const std::string& text);
// CR, n LF, the text and CR.
std::string moveToLineAndPrint(unsigned n, const std::string& text);
// The text, CR and n LF.
std::string printAndMoveToLine(unsigned n, const std::string& text);
// CR FF, the text and CR.
std::string nextPageAndPrint(const std::string& text);
// The text, CR FF.
std::string printAndNextPage(const std::string& text);

}  // namespace print

#include "print/pcl.h"

namespace print {

namespace {
constexpr char kEsc = '\x1b';
const std::string kUniversalExit = std::string(1, kEsc) + "%-12345X";
}  // namespace

std::string initPCL(const std::string& name) {
    return kUniversalExit + "@PJL JOB NAME = \"" + name + "\" \r\n@PJL ENTER LANGUAGE = PCL \r\n" +
           kEsc + "&k0G" + kEsc + "E";
}

std::string endPCL(int type) {
    return std::string(type >= 1 ? "\r\f" : "") + kUniversalExit + "@PJL EOF \r\n" + kUniversalExit;
}

std::string printToPos(unsigned short x, unsigned short y, const std::string& text) {
    return std::string(1, kEsc) + "*p" + std::to_string(x) + "x" + std::to_string(y) + "Y" + text +
           "\r";
}

std::string moveToLineAndPrint(unsigned n, const std::string& text) {
    return "\r" + std::string(n, '\n') + text + "\r";
}

std::string printAndMoveToLine(unsigned n, const std::string& text) {
    return text + "\r" + std::string(n, '\n');
}

std::string nextPageAndPrint(const std::string& text) {
    return "\r\f" + text + "\r";
}

std::string printAndNextPage(const std::string& text) {
    return text + "\r\f";
}

}  // namespace print

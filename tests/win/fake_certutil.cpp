// Stands in for Mozilla's certutil in the tests of the Firefox trust: appends
// its command line (UTF-8, one per line) to the file named by
// QUORIX_FAKE_CERTUTIL_LOG, answers -D (delete) with 1, as a store without
// the entry does, and -A (add) with QUORIX_FAKE_CERTUTIL_ADD_STATUS (0 when
// unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main() {
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
    if (const char* log = std::getenv("QUORIX_FAKE_CERTUTIL_LOG")) {
        if (FILE* file = std::fopen(log, "ab")) {
            std::fprintf(file, "%s\n", utf8.c_str());
            std::fclose(file);
        }
    }
    if (utf8.find(" -D ") != std::string::npos) {
        return 1;
    }
    const char* status = std::getenv("QUORIX_FAKE_CERTUTIL_ADD_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}

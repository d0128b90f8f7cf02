// Stands in for the programs that the shell starts for a document or an
// address (a PDF viewer's "printto", a mail program's "open"): writes its
// arguments, one per line in UTF-8, to the file named by
// QUORIX_FAKE_HANDLER_LOG, copies the file its first argument names (when it
// is one) to that name plus ".copy", and exits with
// QUORIX_FAKE_HANDLER_STATUS (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const char* log = std::getenv("QUORIX_FAKE_HANDLER_LOG");
    if (arguments != nullptr && log != nullptr) {
        if (count > 1) {
            // The test's paths are ASCII.
            const std::string copy = std::string(log) + ".copy";
            CopyFileW(arguments[1], std::wstring(copy.begin(), copy.end()).c_str(), FALSE);
        }
        // Written under another name and renamed: the test waits for the log.
        const std::string partial = std::string(log) + ".part";
        if (FILE* file = std::fopen(partial.c_str(), "wb")) {
            for (int i = 1; i < count; ++i) {
                std::fprintf(file, "%s\n", Utf8(arguments[i]).c_str());
            }
            std::fclose(file);
            MoveFileExA(partial.c_str(), log, MOVEFILE_REPLACE_EXISTING);
        }
    }
    LocalFree(arguments);
    const char* status = std::getenv("QUORIX_FAKE_HANDLER_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}

// Stands in for a downloaded update in the tests: once started it writes
// "started" into the file that QUORIX_UPDATE_MARKER names.
#include <cstdio>
#include <cstdlib>

int main() {
    const char* marker = std::getenv("QUORIX_UPDATE_MARKER");
    if (marker == nullptr) {
        return 2;
    }
    std::FILE* file = std::fopen(marker, "wb");
    if (file == nullptr) {
        return 1;
    }
    std::fputs("started", file);
    return std::fclose(file) == 0 ? 0 : 1;
}

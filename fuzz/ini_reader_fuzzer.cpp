// Treats the input as an INI file: lists its sections and keys and reads every
// value, then writes into an existing entry, a new entry of an existing
// section and a new section. Checks, besides memory safety: reported lengths
// match what was copied and a value that does not fit leaves the buffer alone;
// a write is refused exactly when the names or the value cannot be stored, a
// refused write leaves the file as it was, a stored value reads back and every
// other value of the file reads as before. A value stored up to the end of its
// line is followed by "\r\n" and reads back with that carriage return (which
// is no blank, so blanks before it stay); one followed by blanks or a comment
// reads back with the blanks at its ends cut.
#include "fuzz_check.h"

#include <unistd.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "portability/ini_file.h"
#include "portability/ini_line.h"

namespace {

using portability::GetPrivateProfileStringA;
using portability::ReadWriteIniKeyValue;
using portability::WritePrivateProfileStringA;

constexpr std::size_t kMaxNames = 32;

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Reads with a buffer that is exactly too small, then with one that fits.
std::string Read(const char* section, const char* key, const std::string& path, bool plainText) {
    const unsigned length = GetPrivateProfileStringA(section, key, "", nullptr, 0, path.c_str());
    std::vector<char> buffer(length + 2, 'X');
    Check(GetPrivateProfileStringA(section, key, "", buffer.data(), length, path.c_str()) ==
          length);
    for (char c : buffer) {
        Check(c == 'X');
    }
    Check(GetPrivateProfileStringA(section, key, "", buffer.data(), length + 1, path.c_str()) ==
          length);
    Check(buffer[length] == '\0');
    if (plainText && section != nullptr && key != nullptr) {
        Check(std::strlen(buffer.data()) == length);
    }
    return std::string(buffer.data(), length);
}

std::vector<std::string> ListNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < list.size() && list[at] != '\0' && names.size() < kMaxNames) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

Values ReadAll(const std::string& path, bool plainText) {
    Values values;
    for (const std::string& section : ListNames(Read(nullptr, nullptr, path, plainText))) {
        for (const std::string& key : ListNames(Read(section.c_str(), nullptr, path, plainText))) {
            values[{section, key}] = Read(section.c_str(), key.c_str(), path, plainText);
        }
    }
    return values;
}

std::string Trimmed(const std::string& value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return value.substr(first, value.find_last_not_of(" \t") + 1 - first);
}

std::string LeadingSkipped(const std::string& value) {
    const std::size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? "" : value.substr(first);
}

// The value with neither blank option: the stored text up to the comment.
std::string ReadRaw(const std::string& section, const std::string& key, const std::string& path) {
    unsigned size = 0;
    const unsigned length = ReadWriteIniKeyValue(section.c_str(), key.c_str(), "", path.c_str(),
                                                 false, nullptr, &size, false, false);
    std::vector<char> buffer(length + 1);
    size = length + 1;
    Check(ReadWriteIniKeyValue(section.c_str(), key.c_str(), "", path.c_str(), false, buffer.data(),
                               &size, false, false) == length);
    return std::string(buffer.data(), length);
}

// Whether the key is missing from the section: a read value never holds a
// line feed, so that default answers only for a missing key.
bool Missing(const std::string& section, const std::string& key, const std::string& path) {
    char buffer[2];
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), "\n", buffer, sizeof buffer,
                                    path.c_str()) == 1 &&
           buffer[0] == '\n';
}

void WriteAndCheck(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value, Values* values) {
    const std::string before = Contents(path);
    const bool newEntry = Missing(section, key, path);
    std::string stored;
    const bool storable =
        portability::IniStorable(section, key) && portability::EscapeIniValue(value, &stored);
    const bool written =
        WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    Check(written == storable);
    if (!written) {
        Check(Contents(path) == before);
        return;
    }
    // A new entry always runs to its "\r\n"; a rewritten one keeps the
    // blanks or comment that followed the old value, if any.
    const std::string raw = ReadRaw(section, key, path);
    Check(raw.compare(0, value.size(), value) == 0);
    const std::string rest = raw.substr(value.size());
    const bool toLineEnd = rest == "\r";
    Check(toLineEnd || (!newEntry && rest.find_first_not_of(" \t") == std::string::npos));
    Check(Read(section.c_str(), key.c_str(), path, true) ==
          (toLineEnd ? LeadingSkipped(value) + "\r" : Trimmed(value)));
    for (const auto& [names, old] : *values) {
        if (names != std::make_pair(section, key)) {
            Check(Read(names.first.c_str(), names.second.c_str(), path, true) == old);
        }
    }
    *values = ReadAll(path, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) {
        return 0;
    }
    wxLogNull quiet;  // refused writes are logged as errors
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorix-ini-fuzz-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    Check(fd >= 0);
    const std::string input(reinterpret_cast<const char*>(data), size);
    Check(::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    ::close(fd);
    const std::string& path = pattern;

    // Names and values with zero bytes cannot be asked for by name.
    const bool plainText = input.find('\0') == std::string::npos;
    Values values = ReadAll(path, plainText);
    if (plainText) {
        // The value comes from the input's end, so the fuzzer steers it too.
        const std::string value = input.substr(input.size() - std::min<std::size_t>(size, 12));
        if (!values.empty()) {
            const auto [section, key] = values.begin()->first;
            WriteAndCheck(path, section, key, value, &values);
            WriteAndCheck(path, section, "fuzz key", "a;b\\\\;c", &values);
        }
        WriteAndCheck(path, "fuzz section", "fuzz key", value, &values);
        WriteAndCheck(path, "fuzz section", "fuzz key", "x", &values);
    }
    std::remove(path.c_str());
    return 0;
}

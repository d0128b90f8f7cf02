#include "print/device_string.h"

#include <cstdlib>
#include <cstring>

namespace print {

namespace {

bool SameText(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The value of "NAME=value" when option has that name (any case).
bool OptionValue(const std::string& option, const char* name, std::string* value) {
    const size_t length = std::strlen(name);
    if (option.size() < length || !SameText(option.substr(0, length), name)) {
        return false;
    }
    *value = option.substr(length);
    return true;
}

bool IsYes(const std::string& value) {
    return value == "1" || SameText(value, "YES") || SameText(value, "TRUE");
}

int Number(const std::string& value) {
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

struct Charset {
    const char* name;
    const char* number;
    int value;
};

constexpr Charset kCharsets[] = {
    {"DEFAULT", "1", 1},           {"WIN-OEM", "2", 255},    {"WIN-SYMBOL", "3", 2},
    {"WIN-SHIFTJIS", "4", 128},    {"WIN-HANGUL", "5", 129}, {"WIN-GB2312", "6", 134},
    {"WIN-CHINESEBIG5", "7", 136}, {"WIN-JOHAB", "8", 130},  {"WIN-HEBREW", "9", 177},
    {"WIN-ARABIC", "10", 178},     {"WIN-GREEK", "11", 161}, {"WIN-TURKISH", "12", 162},
    {"WIN-VIETNAMESE", "13", 163}, {"WIN-THAI", "14", 222},  {"WIN-EASTEUROPE", "15", 238},
    {"WIN-RUSSIAN", "16", 204},    {"WIN-MAC", "17", 77},    {"WIN-BALTIC", "18", 186},
};

}  // namespace

int CharsetValue(const std::string& name) {
    for (const Charset& charset : kCharsets) {
        // The Hebrew set's long form is spelled this way by the print runtime.
        const std::string longForm = std::strcmp(charset.name, "WIN-HEBREW") == 0
                                         ? std::string("WFCHARSET-WIN-HEWBREW")
                                         : std::string("WFCHARSET-") + charset.name;
        if (SameText(name, charset.name) || SameText(name, longForm.c_str()) ||
            name == charset.number) {
            return charset.value;
        }
    }
    return 0;
}

DeviceString ParseDeviceString(const std::string& text) {
    DeviceString device;
    size_t end = text.find(';');
    device.printer = text.substr(0, end);
    bool fontGiven = false;
    while (end != std::string::npos) {
        const size_t begin = end + 1;
        end = text.find(';', begin);
        const std::string option = text.substr(begin, end == std::string::npos ? end : end - begin);
        std::string value;
        if (SameText(option, "DIRECT=ON")) {
            device.direct = true;
            break;
        }
        if (SameText(option, "DIRECT=OFF")) {
            device.direct = false;
        } else if (OptionValue(option, "FONT=", &value)) {
            device.font = value;
            fontGiven = true;
        } else if (OptionValue(option, "PITCH=", &value)) {
            device.pitch = Number(value);
        } else if (OptionValue(option, "COLS=", &value)) {
            device.columns = Number(value);
        } else if (OptionValue(option, "LINES=", &value)) {
            device.lines = Number(value);
        } else if (OptionValue(option, "COPY=", &value)) {
            device.copies = Number(value);
        } else if (SameText(option, "ORIENTATION=PORTRAIT")) {
            device.orientation = 1;
        } else if (SameText(option, "ORIENTATION=LANDSCAPE")) {
            device.orientation = 2;
        } else if (OptionValue(option, "CHARSET=", &value)) {
            device.charset = CharsetValue(value);
        } else if (OptionValue(option, "PAPERTRAY=", &value)) {
            device.paperTray = Number(value);
        } else if (OptionValue(option, "PAPER=", &value)) {
            device.paper = Number(value);
        } else if (OptionValue(option, "COLLATE=", &value)) {
            device.collate = IsYes(value);
        } else if (OptionValue(option, "DUPLEX=", &value)) {
            device.duplex = value == "3"                                                        ? 3
                            : value == "2" || SameText(value, "YES") || SameText(value, "TRUE") ? 2
                                                                                                : 1;
        } else if (OptionValue(option, "COLOR=", &value)) {
            device.color = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (OptionValue(option, "SPOOLER-RESET=", &value)) {
            device.resetAfterJob = IsYes(value);
        }
    }
    if (!fontGiven) {
        device.pitch = 0;
        device.columns = 0;
        device.lines = 0;
        device.charset = 1;
        device.color = 0;
    }
    return device;
}

}  // namespace print

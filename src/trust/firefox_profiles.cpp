#include "trust/firefox_profiles.h"

#include <sstream>

namespace util {

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool IsAbsolute(const std::string& path) {
    const bool driveLetter =
        path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return path[0] == '/' || driveLetter;
}

}  // namespace

std::vector<std::string> FirefoxProfilesFromIni(const std::string& iniText,
                                                const std::string& iniFolder) {
    std::vector<std::string> profiles;
    bool inProfile = false;
    std::string path;
    std::string isRelative;
    auto finish = [&] {
        if (inProfile && !path.empty()) {
            if (isRelative == "1") {
                profiles.push_back(iniFolder + "/" + path);
            } else if (IsAbsolute(path)) {
                profiles.push_back(path);
            }
        }
        path.clear();
        isRelative.clear();
    };
    std::istringstream in(iniText);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            finish();
            inProfile = line.rfind("[Profile", 0) == 0;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inProfile || equals == std::string::npos) {
            continue;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "Path") {
            path = value;
        } else if (key == "IsRelative") {
            isRelative = value;
        }
    }
    finish();
    return profiles;
}

}  // namespace util

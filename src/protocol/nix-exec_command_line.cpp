#include "protocol/protocol-private.h"

#include <wx/string.h>

#include <algorithm>
#include <cctype>

#include "nix/nix-os.h"
#include "protocol/tarvo.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Windows program names that the Linux desktop has under other names; the
// client program becomes its installed copy, quoted since the agent supplies
// that path.
std::string SubstituteProgram(std::string program) {
    std::replace(program.begin(), program.end(), '\\', '/');
    const std::string lower = Lower(program);
    if (lower.find("calc.exe") != std::string::npos) {
        return "gcalctool";
    }
    if (lower.find("notepad.exe") != std::string::npos) {
        return "gedit";
    }
    if (lower.find("tarvo.exe") != std::string::npos) {
        wxString folder, version;
        if (tarvoReadInfo(folder, version)) {
            return nix::nixShellQuote(std::string(folder.utf8_str()) + "/tarvo");
        }
    }
    return program;
}

}  // namespace

std::string _wtcRewritePlaceholders(std::string line) {
    static const char* const kPairs[][2] = {
        {"<WORKDIR>", "[WORKDIR]"},     {"<workdir>", "[WORKDIR]"}, {"<TARVO_DIR>", "[TARVO_DIR]"},
        {"<tarvo_dir>", "[TARVO_DIR]"}, {"<SRCIP>", "[SRCIP]"},     {"<srcip>", "[SRCIP]"},
    };
    for (const auto& pair : kPairs) {
        ReplaceAll(line, pair[0], pair[1]);
    }
    return line;
}

std::vector<std::string> _wtcSplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::string word;
        bool quoted = false;
        if (words.empty()) {
            // The program: quotes group, backslashes stay.
            for (; i < n && (quoted || !IsBlank(line[i])); ++i) {
                if (line[i] == '"') {
                    quoted = !quoted;
                } else {
                    word += line[i];
                }
            }
            words.push_back(word);
            continue;
        }
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    word.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(count, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    // "" inside quotes is a literal quote.
                    word += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

bool _wtcBuildShellCommand(const std::string& commandLine, std::string* shellLine) {
    const std::vector<std::string> words =
        _wtcSplitCommandLine(_wtcRewritePlaceholders(commandLine));
    if (words.empty()) {
        return false;
    }
    std::string result = SubstituteProgram(words[0]);
    for (size_t k = 1; k < words.size(); ++k) {
        std::string word = words[k];
        ReplaceAll(word, "\\", "\\\\");
        result += ' ';
        result += word;
    }
    *shellLine = result;
    return true;
}

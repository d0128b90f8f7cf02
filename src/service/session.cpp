#include "service/session.h"

#include <arpa/inet.h>
#include <wx/log.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        if (end > at) {
            fields.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return fields;
}

}  // namespace

// netstat -atpn lines: Proto Recv-Q Send-Q Local Foreign State PID/Program.
// The program name may itself hold blanks ("Socket Process"), so everything
// from the seventh field on is the process column.
unsigned _getPidFromNetstat(std::string_view output, unsigned short hostPort) {
    const std::string suffix = ":" + std::to_string(hostPort);
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        std::string_view line = output.substr(at, end - at);
        at = end + 1;

        if (line.substr(0, 3) != "tcp") {
            continue;
        }
        const auto fields = SplitFields(line);
        if (fields.size() < 7) {
            continue;
        }
        const std::string_view local = fields[3];
        if (local.substr(0, 4) != "127." || local.size() <= suffix.size() ||
            local.substr(local.size() - suffix.size()) != suffix) {
            continue;
        }
        const std::string_view process = line.substr(
            static_cast<size_t>(fields[6].data() - line.data()),
            static_cast<size_t>(fields.back().data() + fields.back().size() - fields[6].data()));
        const size_t slash = process.find('/');
        if (slash == std::string_view::npos || slash == 0) {
            continue;  // "-": a socket of another user's process
        }
        unsigned pid = 0;
        const auto [ptr, ec] = std::from_chars(process.data(), process.data() + slash, pid);
        if (ec != std::errc() || ptr != process.data() + slash) {
            continue;
        }
        wxLogDebug("\tgetPidFromPort, trovato browser: %s, pid : %u",
                   std::string(process.substr(slash + 1)), pid);
        return pid;
    }
    return kNoId;
}

unsigned getPidFromPort(unsigned short port) {
    const unsigned short hostPort = ntohs(port);
    wxLogDebug("getPidFromPort, porta: %d", static_cast<int>(hostPort));

    // Numeric output: with names, a port listed in /etc/services would be
    // printed as its service name and never match.
    std::fflush(nullptr);
    FILE* pipe = ::popen("LC_ALL=C netstat -atpn 2>/dev/null", "re");
    if (pipe == nullptr) {
        wxLogError("\tgetPidFromPort, errore popen, errno: %d", errno);
        return kNoId;
    }
    std::string output;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    ::pclose(pipe);
    return _getPidFromNetstat(output, hostPort);
}

unsigned getSidFromPid(unsigned pid) {
    wxLogDebug("getSidFromPid, pid: %u", pid);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/sessionid", pid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        wxLogError("\tgetSidFromPid, errore fopen, errno: %d", errno);
        return kNoId;
    }
    char line[100] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const unsigned sid = read ? static_cast<unsigned>(std::strtoul(line, nullptr, 10)) : 0;
    wxLogDebug("\tgetSidFromPid, trovata sessionid: %u", sid);
    return sid;
}

// Importing the CA certificate into the browsers' NSS databases with certutil.
// certutil is always started with an argument vector, never through a shell,
// so folder names from profiles.ini or HOME cannot change the command.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "nix/nix-os.h"
#include "trust/certificate.h"
#include "trust/firefox_profiles.h"

namespace util {

namespace {

namespace fs = std::filesystem;

// Chromium-family browsers packaged as snaps; each sees its own home at
// ~/snap/<name>/current.
constexpr const char* kSnapBrowsers[] = {"chromium", "brave"};
// Chromium-family browsers packaged for Flatpak; each sees its own home at
// ~/.var/app/<id> and its data folder at ~/.var/app/<id>/data.
constexpr const char* kFlatpakBrowsers[] = {
    "org.chromium.Chromium",
    "com.google.Chrome",
    "com.brave.Browser",
    "com.microsoft.Edge",
    "com.vivaldi.Vivaldi",
    "com.opera.Opera",
    "io.github.ungoogled_software.ungoogled_chromium",
};

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Appends path unless it names a folder already in the list.
void AddUnique(std::vector<std::string>* list, std::set<std::string>* seen,
               const std::string& path) {
    std::error_code error;
    std::string key = fs::weakly_canonical(path, error).string();
    if (error) {
        key = path;
    }
    if (seen->insert(key).second) {
        list->push_back(path);
    }
}

// Runs certutil on one database; the empty password file keeps it from
// prompting on a terminal when a database is protected by a password.
int RunCertutil(const std::string& store, std::vector<std::string> arguments, std::string* output) {
    std::vector<std::string> argv = {"certutil", "-d", "sql:" + store};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return nix::nixRunProgram(argv, output);
}

// Replaces any "Sarnelo CA" entry of the database with the certificate in
// file, trusted to issue server certificates.
void ImportInto(const std::string& store, const std::string& file, TrustResult* result) {
    // An older CA (a regenerated one has another key) would stay beside the
    // new one under the same nickname; delete every earlier entry first. The
    // bound only matters for a database that keeps answering success.
    for (int i = 0; i < 16; ++i) {
        if (RunCertutil(store, {"-D", "-n", kCaNickname, "-f", "/dev/null"}, nullptr) != 0) {
            break;
        }
    }
    std::string output;
    const int status = RunCertutil(
        store, {"-A", "-n", kCaNickname, "-t", "C,,", "-i", file, "-f", "/dev/null"}, &output);
    if (status == 0) {
        result->updated.push_back(store);
    } else {
        result->failed.push_back({store, status, output});
    }
}

// Creates an empty database with an empty password in a new folder of mode
// 0700. False (with the failure recorded) when that does not work.
bool CreateStore(const std::string& store, TrustResult* result) {
    std::error_code error;
    fs::create_directories(fs::path(store).parent_path(), error);
    if (::mkdir(store.c_str(), 0700) != 0 && errno != EEXIST) {
        result->failed.push_back({store, -1, "cannot create the folder"});
        return false;
    }
    std::string output;
    const int status = RunCertutil(store, {"-N", "--empty-password"}, &output);
    if (status != 0) {
        result->failed.push_back({store, status, output});
        return false;
    }
    result->created = store;
    return true;
}

std::vector<std::string> FirefoxFolders(const UserFolders& user) {
    return {
        user.home + "/.mozilla/firefox",
        user.home + "/.config/mozilla/firefox",
        user.home + "/snap/firefox/common/.mozilla/firefox",
        user.home + "/.var/app/org.mozilla.firefox/.mozilla/firefox",
    };
}

// Every store lies below the home folder; without one (HOME unset and no
// password entry) the paths would point into the root folder.
bool HasHome(const UserFolders& user, TrustResult* result) {
    if (user.home.empty() || user.home[0] != '/' || user.dataHome.empty() ||
        user.dataHome[0] != '/') {
        result->failed.push_back({user.home, -1, "no home folder"});
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> Certificate::ChromiumStores(const UserFolders& user) {
    std::vector<std::string> candidates = {user.home + "/.pki/nssdb", user.dataHome + "/pki/nssdb"};
    for (const char* name : kSnapBrowsers) {
        const std::string home = user.home + "/snap/" + name + "/current";
        candidates.push_back(home + "/.pki/nssdb");
        candidates.push_back(home + "/.local/share/pki/nssdb");
    }
    for (const char* id : kFlatpakBrowsers) {
        const std::string home = user.home + "/.var/app/" + id;
        candidates.push_back(home + "/.pki/nssdb");
        candidates.push_back(home + "/data/pki/nssdb");
    }
    std::vector<std::string> stores;
    std::set<std::string> seen;
    for (const std::string& candidate : candidates) {
        if (IsDirectory(candidate)) {
            AddUnique(&stores, &seen, candidate);
        }
    }
    return stores;
}

std::vector<std::string> Certificate::ReadProfilesIni(const std::string& iniPath) {
    std::ifstream in(iniPath);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FirefoxProfilesFromIni(text.str(), fs::path(iniPath).parent_path().string());
}

std::vector<std::string> Certificate::FirefoxProfiles(const UserFolders& user) {
    std::vector<std::string> profiles;
    std::set<std::string> seen;
    for (const std::string& folder : FirefoxFolders(user)) {
        for (const std::string& profile : ReadProfilesIni(folder + "/profiles.ini")) {
            if (IsDirectory(profile)) {
                AddUnique(&profiles, &seen, profile);
            }
        }
    }
    return profiles;
}

TrustResult Certificate::Install(const std::string& file, const UserFolders& user) {
    TrustResult result;
    if (!HasHome(user, &result)) {
        return result;
    }
    std::vector<std::string> stores = ChromiumStores(user);
    // A native Chromium reads ~/.pki/nssdb only when it exists and otherwise
    // the data folder's database, so that is the one to create; creating
    // ~/.pki/nssdb would hide the other from it.
    const std::string dataStore = user.dataHome + "/pki/nssdb";
    if (!IsDirectory(user.home + "/.pki/nssdb") && !IsDirectory(dataStore)) {
        if (CreateStore(dataStore, &result)) {
            stores.insert(stores.begin(), dataStore);
        }
    }
    for (const std::string& store : stores) {
        ImportInto(store, file, &result);
    }
    return result;
}

TrustResult Certificate::InstallFirefox(const std::string& file, const UserFolders& user) {
    TrustResult result;
    if (!HasHome(user, &result)) {
        return result;
    }
    for (const std::string& profile : FirefoxProfiles(user)) {
        ImportInto(profile, file, &result);
    }
    return result;
}

}  // namespace util

// The files behind the certificates: the private data folder, its lock and
// the writes that replace a file whole. nix-key_folder.cpp: modes 0700 and
// 0600, flock and rename; win-key_folder.cpp: a folder in the user's own
// profile, a locked file and a replacing move.
#pragma once

#include <cstdint>
#include <string>

namespace util {

// Whether folder names a folder from the file system's root (a drive or a
// share on Windows), the only kind the certificates are kept in.
bool IsAbsoluteFolder(const std::string& folder);

// Creates folder (and its parents) readable by its owner only, or narrows an
// existing one to that; false when it is not a folder afterwards.
bool MakePrivateFolder(const std::string& folder);

// Writes contents to folder/name through a fresh private file that is
// renamed into place, so a reader sees the old file or the complete new one.
bool WriteFileAtomically(const std::string& folder, const std::string& name,
                         const std::string& contents);

// Holds an exclusive lock on the folder's lock file, so that two agents of
// one user starting together do not each write half of a set.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return held_; }

  private:
    std::intptr_t handle_ = -1;  // descriptor or file handle
    bool held_ = false;
};

}  // namespace util

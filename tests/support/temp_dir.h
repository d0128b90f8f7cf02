// A folder under the system's temporary folder, removed with its contents.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a name inside the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes contents to a file inside the folder; returns its path.
    std::string Write(const std::string& name, const std::string& contents) const;

  private:
    std::string path_;
};

}  // namespace testing_support

// A temporary directory for one test, removed with everything in it.
#pragma once

#include <string>

namespace orbpos_test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of name inside the directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (relative to the directory), creating its parent directories.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string make_dir(const std::string& name) const;
    // The bytes of a file (relative to the directory); throws if unreadable.
    std::string read(const std::string& name) const;

  private:
    std::string path_;
};

} // namespace orbpos_test

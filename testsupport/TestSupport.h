#pragma once
// Small helpers shared by test suites.
#include <filesystem>
#include <string>

namespace glimmora::testsupport {

// A fresh, empty directory removed again when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The folder that holds committed fixture files (testsupport/data).
std::filesystem::path testDataDir();

}  // namespace glimmora::testsupport

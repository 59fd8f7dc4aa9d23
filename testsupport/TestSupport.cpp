/*
 * Backs TempDir with mkdtemp, which creates the directory and fills in the X's of pattern in
 * place.
 */
#include "testsupport/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace glimmora::testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path testDataDir() { return GLIMMORA_TESTDATA_DIR; }

}  // namespace glimmora::testsupport

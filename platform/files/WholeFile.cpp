#include "platform/files/WholeFile.h"

#include <cstdio>
#include <memory>

namespace glimmora::files {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string out;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) out.append(chunk, got);
    if (std::ferror(file.get()) != 0) return std::nullopt;
    return out;
}

}  // namespace glimmora::files

#pragma once
#include <filesystem>
#include <string>

namespace glimmora {

// What the core needs of an image file: where it is, and the key under which the words
// cache keeps its recognised text (it changes whenever the content may have changed).
// Text recognition of an image file is in TextExtractor.h.
class ImageFile {
public:
    virtual ~ImageFile() = default;
    virtual std::filesystem::path url() const = 0;
    virtual std::string cacheKey() const = 0;
};

}  // namespace glimmora

#pragma once
// A file size as people read it: decimal units, "Zero KB" for nothing, whole bytes and
// kilobytes, one decimal for megabytes and two from gigabytes up ("532 bytes", "12 KB",
// "4.2 MB", "1.05 GB").
#include <cstdint>
#include <string>

namespace glimmora {

std::string byteCountText(std::int64_t bytes);

}  // namespace glimmora

#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace glimmora::images {

// The first frame of a GIF drawn on its logical screen, as palette indexes.
struct GifFirstFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indexes;  // width * height, row by row
    std::vector<std::uint32_t> palette;  // 0xAARRGGBB per index; transparent entries have alpha 0
};

// Decodes only the first frame of a GIF. Every frame declares its own size, and a small
// file can declare frames far larger than its screen, so every frame's descriptor is
// checked (without decoding it) and the file is refused when the screen or any frame
// exceeds maxPixels: a bomb is refused before anything large is allocated, and a GIF of
// thousands of frames costs one frame's memory. Absent for anything that is not a
// well-formed GIF whose first frame is complete.
std::optional<GifFirstFrame> decodeFirstGifFrame(std::string_view bytes, std::size_t maxPixels);

bool looksLikeGif(std::string_view bytes);

}  // namespace glimmora::images

/*
 * Builds a GIF in memory as one growing string. The constructor writes the header and the global
 * colour table, each frame() call appends an image block, and finish() returns a copy with the
 * trailer, so the writer itself stays open for more frames.
 */
#pragma once
// Writes GIF files for tests: any frames, sizes that need not match the pixels, interlacing.
#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::testsupport {

struct GifFrame {
    unsigned left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indexes;  // width * height in display order; fewer makes a cut frame
    bool interlaced = false;
    int transparentIndex = -1;
};

class GifWriter {
public:
    GifWriter(unsigned screenWidth, unsigned screenHeight, std::vector<std::uint32_t> palette)
        : palette_(std::move(palette)) {
        // The header announces 256 colours, so a shorter palette is filled up with black and a
        // longer one is cut.
        palette_.resize(256, 0);
        bytes_ = "GIF89a";
        word(screenWidth);
        word(screenHeight);
        bytes_ += static_cast<char>(0xf7);  // global table of 256 colours
        bytes_ += '\0';
        bytes_ += '\0';
        for (const std::uint32_t colour : palette_) {
            bytes_ += static_cast<char>((colour >> 16) & 0xff);
            bytes_ += static_cast<char>((colour >> 8) & 0xff);
            bytes_ += static_cast<char>(colour & 0xff);
        }
    }

    GifWriter& frame(const GifFrame& frame) {
        if (frame.transparentIndex >= 0) {
            bytes_ += "\x21\xf9\x04\x01";
            // Zero bytes are appended separately because appending a string literal stops at its
            // first NUL.
            bytes_ += std::string(2, '\0');
            bytes_ += static_cast<char>(frame.transparentIndex);
            bytes_ += '\0';
        }
        bytes_ += '\x2c';
        word(frame.left);
        word(frame.top);
        word(frame.width);
        word(frame.height);
        bytes_ += static_cast<char>(frame.interlaced ? 0x40 : 0);
        std::vector<std::uint8_t> stored = frame.indexes;
        // Only a complete frame is reordered; in a cut one the row ranges would run past the end.
        // Five rows are stored as 0, 4, 2, 1, 3.
        if (frame.interlaced && stored.size() == std::size_t{frame.width} * frame.height) {
            stored.clear();
            const unsigned passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
            for (const auto& pass : passes) {
                for (unsigned row = pass[0]; row < frame.height; row += pass[1]) {
                    stored.insert(stored.end(), frame.indexes.begin() + row * frame.width,
                                  frame.indexes.begin() + (row + 1) * frame.width);
                }
            }
        }
        lzw(stored);
        return *this;
    }

    std::string finish() { return bytes_ + ';'; }
    // The bytes so far, without the trailer: a file cut while it was written.
    const std::string& unfinished() const { return bytes_; }

private:
    void word(unsigned value) {
        bytes_ += static_cast<char>(value & 0xff);
        bytes_ += static_cast<char>((value >> 8) & 0xff);
    }

    // Literal codes only, with a clear code often enough that codes stay 9 bits wide.
    void lzw(const std::vector<std::uint8_t>& indexes) {
        bytes_ += '\x08';
        std::string data;
        std::uint32_t bits = 0;
        unsigned count = 0;
        const auto put = [&](unsigned code) {
            bits |= code << count;
            count += 9;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xff);
                bits >>= 8;
                count -= 8;
            }
        };
        // Starting at the limit puts a clear code first. After a clear, a decoder adds an entry
        // for each literal but the first, so 254 literals fill codes 258 to 510, short of the 512
        // at which codes grow to 10 bits.
        unsigned sinceClear = 254;
        for (const std::uint8_t index : indexes) {
            if (sinceClear == 254) {
                put(256);
                sinceClear = 0;
            }
            put(index);
            ++sinceClear;
        }
        put(257);
        if (count > 0) data += static_cast<char>(bits & 0xff);
        // A block's length must fit one byte: 600 bytes become blocks of 255, 255 and 90. The zero
        // length after the loop ends the image data.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            bytes_ += static_cast<char>(block.size());
            bytes_ += block;
        }
        bytes_ += '\0';
    }

    std::vector<std::uint32_t> palette_;
    std::string bytes_;
};

}  // namespace glimmora::testsupport

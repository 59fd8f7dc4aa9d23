/*
 * Decodes the first frame of a GIF into one palette index per pixel of the whole screen, plus a
 * palette of 256 colours. The header and the global colours are read first; then a loop walks the
 * blocks, noting the transparent index and unpacking the first image with the LZW decoder. Its
 * rows are then put in order and clipped to the screen. Later frames are skipped, but their sizes
 * are still checked. All parts read through one cursor that remembers a failure, so callers test
 * it after a group of reads.
 */
#include "platform/images/GifFirstFrame.h"

#include <algorithm>
#include <array>

namespace glimmora::images {

namespace {

// Cursor over the file's bytes. A read past the end returns zero or an empty view and sets
// failed_, which stays set. It does not throw, so a value counts only once failed() has been
// tested.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    // position_ does not pass the size, so the subtraction cannot wrap, while position_ + count
    // could.
    bool has(std::size_t count) const { return data_.size() - position_ >= count; }
    std::uint8_t byte() { return has(1) ? static_cast<std::uint8_t>(data_[position_++]) : (failed_ = true, 0); }
    unsigned word() {
        // The low byte comes first: 0x2c, 0x01 gives 300. It is read in its own statement because
        // C++ does not fix the order in which the operands of | are evaluated.
        const unsigned low = byte();
        return low | (static_cast<unsigned>(byte()) << 8);
    }
    std::string_view take(std::size_t count) {
        if (!has(count)) {
            failed_ = true;
            // Moving to the end makes later reads of one or more bytes fail too, instead of going
            // on from the middle of a cut field.
            position_ = data_.size();
            return {};
        }
        const std::string_view part = data_.substr(position_, count);
        position_ += count;
        return part;
    }
    // Skips a chain of data sub-blocks up to its zero-length terminator.
    void skipSubBlocks() {
        // Testing failed_ ends the loop when the data stops without a terminator.
        while (!failed_) {
            const std::uint8_t length = byte();
            if (length == 0) return;
            take(length);
        }
    }
    bool failed() const { return failed_; }

private:
    std::string_view data_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

std::vector<std::uint32_t> readColourTable(Bytes& in, unsigned flags) {
    // The low three bits give the size: 0 means 2 colours, 7 means 256. Each takes three bytes in
    // the order red, green, blue and becomes opaque ARGB. When the table is cut short, take
    // returns nothing and the result is empty.
    const std::size_t count = std::size_t{2} << (flags & 7);
    const std::string_view table = in.take(3 * count);
    std::vector<std::uint32_t> colours;
    colours.reserve(count);
    for (std::size_t i = 0; i + 2 < table.size(); i += 3) {
        colours.push_back(0xff000000u | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(table[i])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<std::uint8_t>(table[i + 1])) << 8) |
                          static_cast<std::uint8_t>(table[i + 2]));
    }
    return colours;
}

bool within(std::size_t width, std::size_t height, std::size_t maxPixels) {
    // Dividing avoids the overflow that width * height could have, and the test for zero height
    // has to come before it.
    return width > 0 && height > 0 && width <= maxPixels / height;
}

struct FrameDescriptor {
    unsigned left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    // Empty when the frame brings no colours of its own; the global table is used then.
    std::vector<std::uint32_t> localColours;
};

// Decodes one frame's LZW data into frame-sized indexes; false when the data ends before
// the frame is complete or is not valid LZW.
bool decodeFrameIndexes(Bytes& in, std::size_t pixelCount, std::vector<std::uint8_t>& out) {
    const unsigned minimumCodeSize = in.byte();
    if (in.failed() || minimumCodeSize < 1 || minimumCodeSize > 8) return false;
    // Codes below clearCode stand for single indexes. With a minimum size of 2 these are 0 to 3,
    // clear is 4, end is 5, the first free code is 6 and codes start 3 bits wide.
    const unsigned clearCode = 1u << minimumCodeSize;
    const unsigned endCode = clearCode + 1;
    constexpr unsigned maxCodes = 4096;
    // A table entry is the string of another code plus one last index: prefix holds that code,
    // suffix the index.
    std::array<std::uint16_t, maxCodes> prefix{};
    std::array<std::uint8_t, maxCodes> suffix{};
    std::array<std::uint8_t, maxCodes> stack{};
    for (unsigned i = 0; i < clearCode && i < maxCodes; ++i) suffix[i] = static_cast<std::uint8_t>(i);

    out.clear();
    out.reserve(pixelCount);
    unsigned codeSize = minimumCodeSize + 1;
    unsigned nextCode = endCode + 1;
    // -1 means that no code came since the start or the last clear, so there is no string to
    // extend yet.
    int previous = -1;
    std::uint8_t firstOfPrevious = 0;
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    bool ended = false;
    while (!ended) {
        const std::uint8_t length = in.byte();
        if (in.failed()) return false;
        if (length == 0) break;
        const std::string_view block = in.take(length);
        if (in.failed()) return false;
        for (const char c : block) {
            bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && !ended) {
                // Codes are packed from the low bit up and may straddle bytes and sub-blocks, so
                // the remaining bits wait for the next byte.
                const unsigned code = bits & ((1u << codeSize) - 1);
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clearCode) {
                    codeSize = minimumCodeSize + 1;
                    nextCode = endCode + 1;
                    previous = -1;
                    continue;
                }
                if (code == endCode) {
                    ended = true;
                    break;
                }
                if (previous < 0) {
                    // The table is empty after a clear, so the first code can only be a single
                    // index.
                    if (code >= clearCode) return false;
                    out.push_back(static_cast<std::uint8_t>(code));
                    previous = static_cast<int>(code);
                    firstOfPrevious = static_cast<std::uint8_t>(code);
                } else {
                    unsigned top = 0;
                    unsigned current = code;
                    if (code > nextCode || (code == nextCode && nextCode >= maxCodes)) return false;
                    // The code may name the entry that is just about to be made. Its string is the
                    // previous one plus that string's own first index, which is pushed first
                    // because it comes out last. With minimum size 2, the codes 1, 6, 6 give 1,
                    // then 1 1, then 1 1: five equal indexes.
                    if (code == nextCode) {
                        stack[top++] = firstOfPrevious;
                        current = static_cast<unsigned>(previous);
                    }
                    // Following the prefixes yields the string from its end to its start, so it is
                    // stacked and then popped in the right order.
                    while (current >= clearCode) {
                        if (top >= maxCodes) return false;
                        stack[top++] = suffix[current];
                        current = prefix[current];
                    }
                    stack[top++] = static_cast<std::uint8_t>(current);
                    const std::uint8_t first = static_cast<std::uint8_t>(current);
                    while (top > 0) out.push_back(stack[--top]);
                    if (nextCode < maxCodes) {
                        prefix[nextCode] = static_cast<std::uint16_t>(previous);
                        suffix[nextCode] = first;
                        ++nextCode;
                        // The width grows as soon as the next free code no longer fits: when it
                        // reaches 8, codes become 4 bits wide. It stays at 12 once the table is
                        // full, until a clear code resets it.
                        if (nextCode == (1u << codeSize) && codeSize < 12) ++codeSize;
                    }
                    previous = static_cast<int>(code);
                    firstOfPrevious = first;
                }
                if (out.size() >= pixelCount) {
                    ended = true;
                }
            }
        }
    }
    // Skips what is left of the image data, so that the caller goes on at the next block. Without
    // an end code or a full frame, the loop has already consumed the terminator.
    if (ended) in.skipSubBlocks();
    if (out.size() < pixelCount) return false;
    // The last string can run past the frame, and the surplus is cut off.
    out.resize(pixelCount);
    return !in.failed();
}

}  // namespace

bool looksLikeGif(std::string_view bytes) { return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"); }

// Gives nothing when the signature is wrong, a size exceeds maxPixels or the first frame is
// incomplete. Damage after a complete first frame does not discard it, but a later frame with a
// refused size does.
std::optional<GifFirstFrame> decodeFirstGifFrame(std::string_view bytes, std::size_t maxPixels) {
    if (!looksLikeGif(bytes)) return std::nullopt;
    Bytes in(bytes.substr(6));
    const unsigned screenWidth = in.word();
    const unsigned screenHeight = in.word();
    const unsigned screenFlags = in.byte();
    const unsigned backgroundIndex = in.byte();
    in.byte();  // aspect ratio
    std::vector<std::uint32_t> globalColours;
    if (screenFlags & 0x80) globalColours = readColourTable(in, screenFlags);
    if (in.failed()) return std::nullopt;
    // A zero screen side is let through here, because the size can still be taken from the first
    // frame. Two 16-bit values cannot overflow this product.
    if (screenWidth * screenHeight != 0 && !within(screenWidth, screenHeight, maxPixels)) return std::nullopt;

    GifFirstFrame result;
    bool haveFrame = false;
    int transparentIndex = -1;
    for (;;) {
        const std::uint8_t introducer = in.byte();
        if (in.failed()) break;  // a file cut after its first frame still shows that frame
        if (introducer == 0x3b) break;
        if (introducer == 0x21) {
            const std::uint8_t label = in.byte();
            // A graphic control block applies to the image after it, so those that follow the
            // first frame are ignored. Bit 0 of its first byte says whether its fourth byte names
            // a transparent index.
            if (label == 0xf9 && !haveFrame) {
                const std::uint8_t length = in.byte();
                const std::string_view control = in.take(length);
                if (control.size() >= 4 && (static_cast<std::uint8_t>(control[0]) & 1)) {
                    transparentIndex = static_cast<std::uint8_t>(control[3]);
                }
            }
            in.skipSubBlocks();
            if (in.failed()) break;
            continue;
        }
        // Bytes that start no known block end the walk if a frame is already there, and otherwise
        // refuse the file.
        if (introducer != 0x2c) {
            if (haveFrame) break;
            return std::nullopt;
        }
        FrameDescriptor frame;
        frame.left = in.word();
        frame.top = in.word();
        frame.width = in.word();
        frame.height = in.word();
        const unsigned flags = in.byte();
        frame.interlaced = (flags & 0x40) != 0;
        if (flags & 0x80) frame.localColours = readColourTable(in, flags);
        if (in.failed()) break;
        // Every frame's declared size is checked, also those that are never decoded.
        if (!within(frame.width, frame.height, maxPixels)) return std::nullopt;
        if (haveFrame) {
            in.byte();  // LZW minimum code size
            in.skipSubBlocks();
            continue;
        }

        const unsigned width = screenWidth != 0 ? screenWidth : frame.left + frame.width;
        const unsigned height = screenHeight != 0 ? screenHeight : frame.top + frame.height;
        // Checked again because a side taken from the frame includes its offset and can be larger
        // than the frame size tested above.
        if (!within(width, height, maxPixels)) return std::nullopt;
        std::vector<std::uint8_t> frameIndexes;
        if (!decodeFrameIndexes(in, std::size_t{frame.width} * frame.height, frameIndexes)) return std::nullopt;

        // The frame's own colours come first, then the global ones, then a grey ramp in which
        // index 128 is 0xff808080.
        result.palette = !frame.localColours.empty() ? std::move(frame.localColours) : globalColours;
        if (result.palette.empty()) {
            for (unsigned i = 0; i < 256; ++i) result.palette.push_back(0xff000000u | i * 0x010101u);
        }
        // Filling up to 256 entries gives each possible 8-bit index a colour, with opaque black
        // for those that the file leaves out.
        result.palette.resize(256, 0xff000000u);
        // Clears the alpha byte and keeps the colour. This follows the resize, so the index is in
        // range even for a short table.
        if (transparentIndex >= 0) result.palette[static_cast<std::size_t>(transparentIndex)] &= 0x00ffffffu;
        // Where the first frame does not reach, the screen is transparent.
        const std::uint8_t uncovered =
            transparentIndex >= 0 ? static_cast<std::uint8_t>(transparentIndex) : static_cast<std::uint8_t>(backgroundIndex);
        result.width = static_cast<int>(width);
        result.height = static_cast<int>(height);
        result.indexes.assign(std::size_t{width} * height, uncovered);

        // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every
        // 4th from 2, every 2nd from 1.
        std::vector<unsigned> rowOrder;
        rowOrder.reserve(frame.height);
        if (frame.interlaced) {
            // For ten rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            constexpr std::array<std::pair<unsigned, unsigned>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
            for (const auto& [start, step] : passes) {
                for (unsigned row = start; row < frame.height; row += step) rowOrder.push_back(row);
            }
        } else {
            for (unsigned row = 0; row < frame.height; ++row) rowOrder.push_back(row);
        }
        for (unsigned stored = 0; stored < frame.height; ++stored) {
            const unsigned y = frame.top + rowOrder[stored];
            // A frame may reach beyond the screen. Rows below it are dropped, and testing left
            // against width keeps the next subtraction from wrapping.
            if (y >= height || frame.left >= width) continue;
            // With a screen 10 wide, a frame 5 wide at left 7 shows 3 pixels per row. The source
            // still advances by the full frame width.
            const unsigned visible = std::min(frame.width, width - frame.left);
            std::copy_n(frameIndexes.begin() + static_cast<std::ptrdiff_t>(std::size_t{stored} * frame.width), visible,
                        result.indexes.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width + frame.left));
        }
        haveFrame = true;
    }
    if (!haveFrame) return std::nullopt;
    return result;
}

}  // namespace glimmora::images

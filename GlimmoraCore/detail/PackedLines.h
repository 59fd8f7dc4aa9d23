#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glimmora::detail {

// The recognised lines of one image in a single allocation: each line's length as a
// variable-length number, then its bytes. A folder's worth of screenshots holds tens of
// lines each, and as separate strings they cost an allocation (and its slack) per line and
// scatter the heap; packed, an entry is one block sized exactly.
class PackedLines {
public:
    PackedLines() = default;
    explicit PackedLines(const std::vector<std::string>& lines) {
        Builder builder;
        for (const std::string& line : lines) builder.add(line);
        *this = builder.finish();
    }

    // Appends lines one at a time, then hands over the packed block.
    class Builder {
    public:
        void add(std::string_view line) {
            std::uint64_t length = line.size();
            do {
                unsigned char byte = length & 0x7f;
                length >>= 7;
                if (length != 0) byte |= 0x80;
                bytes_.push_back(static_cast<char>(byte));
            } while (length != 0);
            bytes_.append(line);
            ++count_;
        }
        PackedLines finish() {
            PackedLines packed;
            packed.count_ = static_cast<std::uint32_t>(count_);
            packed.size_ = static_cast<std::uint32_t>(bytes_.size());
            if (!bytes_.empty()) {
                packed.bytes_ = std::make_unique<char[]>(bytes_.size());
                bytes_.copy(packed.bytes_.get(), bytes_.size());
            }
            bytes_.clear();
            count_ = 0;
            return packed;
        }

    private:
        std::string bytes_;
        std::size_t count_ = 0;
    };

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Calls f(std::string_view) for every line, in order.
    template <class F>
    void forEach(F&& f) const {
        const char* at = bytes_.get();
        const char* const end = at + size_;
        while (at < end) {
            std::uint64_t length = 0;
            int shift = 0;
            unsigned char byte = 0;
            do {
                byte = static_cast<unsigned char>(*at++);
                length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
                shift += 7;
            } while ((byte & 0x80) != 0);
            f(std::string_view(at, static_cast<std::size_t>(length)));
            at += length;
        }
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        result.reserve(count_);
        forEach([&](std::string_view line) { result.emplace_back(line); });
        return result;
    }

    // Heap bytes of the block.
    std::size_t memoryBytes() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::uint32_t size_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace glimmora::detail

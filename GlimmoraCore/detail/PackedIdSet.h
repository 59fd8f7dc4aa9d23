#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "GlimmoraCore/detail/Varint.h"

namespace glimmora::detail {

// A set of 32-bit ids in one exactly sized block: ascending, each as its distance from the
// one before in 7-bit groups (the high bit of a byte says another follows). An item's keys
// lie close together among all keys, so most take one or two bytes instead of four; a
// folder's worth of items holds hundreds of keys each.
class PackedIdSet {
public:
    PackedIdSet() = default;
    // ids: ascending, each once.
    explicit PackedIdSet(std::span<const std::uint32_t> ids) {
        // Measured first, so the block is allocated once and exactly.
        std::size_t size = 0;
        std::uint32_t previous = 0;
        for (std::uint32_t id : ids) {
            size += varint::encodedLength(id - previous);
            previous = id;
        }
        size_ = static_cast<std::uint32_t>(size);
        if (size_ == 0) return;
        bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size_);
        unsigned char* at = bytes_.get();
        previous = 0;
        for (std::uint32_t id : ids) {
            at = varint::encode(at, id - previous);
            previous = id;
        }
    }

    bool empty() const { return size_ == 0; }

    // Calls f(id) for every id, ascending.
    template <class F>
    void forEach(F&& f) const {
        const unsigned char* at = bytes_.get();
        const unsigned char* const end = at + size_;
        std::uint32_t id = 0;
        while (at < end) {
            id += varint::decode(at);
            f(id);
        }
    }

    std::vector<std::uint32_t> ids() const {
        std::vector<std::uint32_t> result;
        result.reserve(size_);
        forEach([&](std::uint32_t id) { result.push_back(id); });
        return result;
    }

    // Heap bytes of the block.
    std::size_t memoryBytes() const { return size_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::uint32_t size_ = 0;
};

}  // namespace glimmora::detail

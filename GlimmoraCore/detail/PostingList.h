#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GlimmoraCore/detail/Varint.h"

namespace glimmora::detail {

// The items listed under one key: ascending ids, an id as often as it was listed, each
// stored as its distance from the one before in 7-bit groups (the high bit of a byte says
// another follows). Items are numbered in the order they come, so a key's items lie close
// together and most take a byte instead of four; the lists are most of a large folder's
// index.
//
// Every few hundred ids a skip point records where decoding may start and the id before it,
// so taking out or slipping in an id in the middle decodes a short stretch only.
class PostingList {
public:
    using Id = std::uint32_t;

    PostingList() = default;
    PostingList(PostingList&& other) noexcept { swap(other); }
    PostingList& operator=(PostingList&& other) noexcept {
        PostingList moved(std::move(other));
        swap(moved);
        return *this;
    }
    PostingList(const PostingList&) = delete;
    PostingList& operator=(const PostingList&) = delete;

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    // Lists the id once more, keeping the list ascending.
    void add(Id id);
    // Takes out every listing of the id; returns how many there were.
    std::size_t removeAll(Id id);

    // Calls f(id) for every listing, ascending.
    template <class F>
    void forEach(F&& f) const {
        const unsigned char* at = bytes_.get();
        const unsigned char* const end = at + size_;
        Id id = 0;
        while (at < end) {
            id += varint::decode(at);
            f(id);
        }
    }

    std::vector<Id> ids() const {
        std::vector<Id> result;
        result.reserve(count_);
        forEach([&](Id id) { result.push_back(id); });
        return result;
    }

    // Where the next listing of an id at least as large as the last goes, to fetch ahead.
    const void* end() const { return bytes_.get() + size_; }

    // Heap bytes held, for memory accounting.
    std::size_t memoryBytes() const {
        return capacity_ + (skips_ ? sizeof(*skips_) + skips_->capacity() * sizeof(Skip) : 0);
    }

private:
    struct Skip {
        std::uint32_t offset;  // of an encoded distance
        Id base;               // the id before it
    };
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    // Ids between skip points, as they are appended.
    static constexpr std::uint32_t skipEvery = 256;

    void swap(PostingList& other) noexcept;
    void reserve(std::size_t size);
    // Replaces bytes [from, to) with `length` bytes, returned for writing.
    unsigned char* splice(std::size_t from, std::size_t to, std::size_t length);
    // The skip point to start a search for the first id not less than `id` at: the
    // offset and the id before it.
    Skip startFor(Id id) const;

    std::unique_ptr<unsigned char, Free> bytes_;
    std::unique_ptr<std::vector<Skip>> skips_;  // only in long lists
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    Id last_ = 0;
};

}  // namespace glimmora::detail

#include "GlimmoraCore/detail/PostingList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace glimmora::detail {

void PostingList::swap(PostingList& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(skips_, other.skips_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(count_, other.count_);
    std::swap(last_, other.last_);
}

void PostingList::reserve(std::size_t size) {
    if (size <= capacity_) return;
    // Half as much again: the slack of a long list stays a third of it at most, and
    // realloc often grows the block where it is.
    const std::size_t capacity = std::max<std::size_t>({size, capacity_ + capacity_ / 2, 8});
    void* grown = std::realloc(bytes_.get(), capacity);
    if (grown == nullptr) throw std::bad_alloc();
    (void)bytes_.release();
    bytes_.reset(static_cast<unsigned char*>(grown));
    capacity_ = static_cast<std::uint32_t>(capacity);
}

unsigned char* PostingList::splice(std::size_t from, std::size_t to, std::size_t length) {
    const std::size_t size = size_ - (to - from) + length;
    reserve(size);
    unsigned char* const bytes = bytes_.get();
    std::memmove(bytes + from + length, bytes + to, size_ - to);
    size_ = static_cast<std::uint32_t>(size);
    return bytes + from;
}

PostingList::Skip PostingList::startFor(Id id) const {
    if (!skips_) return {0, 0};
    // Every id before a skip point is at most its base, so the first id not less than `id`
    // lies after the last point whose base is less.
    const auto after = std::partition_point(skips_->begin(), skips_->end(), [&](const Skip& s) { return s.base < id; });
    if (after == skips_->begin()) return {0, 0};
    return *(after - 1);
}

void PostingList::add(Id id) {
    if (count_ == 0 || id >= last_) {
        if (count_ != 0 && count_ % skipEvery == 0) {
            if (!skips_) skips_ = std::make_unique<std::vector<Skip>>();
            skips_->push_back({size_, last_});
        }
        reserve(static_cast<std::size_t>(size_) + 5);
        unsigned char* const end = varint::encode(bytes_.get() + size_, id - last_);
        size_ = static_cast<std::uint32_t>(end - bytes_.get());
        last_ = id;
        ++count_;
        return;
    }
    // Before the last id: in front of the first id not less than it, whose distance is
    // then counted from the new one.
    const Skip start = startFor(id);
    const unsigned char* const bytes = bytes_.get();
    const unsigned char* at = bytes + start.offset;
    Id previous = start.base;
    for (;;) {
        const unsigned char* const gapStart = at;
        const Id next = previous + varint::decode(at);
        if (next >= id) {
            const std::size_t from = static_cast<std::size_t>(gapStart - bytes);
            const std::size_t to = static_cast<std::size_t>(at - bytes);
            const std::size_t length = varint::encodedLength(id - previous) + varint::encodedLength(next - id);
            varint::encode(varint::encode(splice(from, to, length), id - previous), next - id);
            if (skips_) {
                for (Skip& skip : *skips_) {
                    if (skip.offset > from) skip.offset += static_cast<std::uint32_t>(length - (to - from));
                }
            }
            ++count_;
            return;
        }
        previous = next;
    }
}

std::size_t PostingList::removeAll(Id id) {
    if (count_ == 0 || id > last_) return 0;
    const Skip start = startFor(id);
    const unsigned char* const bytes = bytes_.get();
    const unsigned char* const end = bytes + size_;
    const unsigned char* at = bytes + start.offset;
    Id previous = start.base;
    std::size_t from = 0;
    for (;;) {
        if (at == end) return 0;
        const unsigned char* const gapStart = at;
        const Id next = previous + varint::decode(at);
        if (next > id) return 0;
        if (next == id) {
            from = static_cast<std::size_t>(gapStart - bytes);
            break;
        }
        previous = next;
    }
    // Further listings of the id follow at distance 0; then the next id, if any.
    std::size_t removed = 1;
    std::size_t listingsEnd = static_cast<std::size_t>(at - bytes);
    bool hasNext = false;
    Id next = 0;
    while (at < end) {
        const Id gap = varint::decode(at);
        if (gap != 0) {
            hasNext = true;
            next = id + gap;
            break;
        }
        ++removed;
        listingsEnd = static_cast<std::size_t>(at - bytes);
    }
    count_ -= static_cast<std::uint32_t>(removed);
    if (count_ == 0) {
        size_ = 0;
        last_ = 0;
        skips_.reset();
        return removed;
    }

    if (!hasNext) {
        size_ = static_cast<std::uint32_t>(from);
        last_ = previous;
        if (skips_) {
            std::erase_if(*skips_, [&](const Skip& s) { return s.offset >= from; });
        }
        return removed;
    }
    // The next id's distance is now counted from the id before the removed ones. Skip
    // points among the removed listings or at the next id go; the point at `from`, if
    // any, still names the id before it.
    const std::size_t to = static_cast<std::size_t>(at - bytes);
    const std::size_t length = varint::encodedLength(next - previous);
    varint::encode(splice(from, to, length), next - previous);
    if (skips_) {
        std::erase_if(*skips_, [&](const Skip& s) { return s.offset > from && s.offset <= listingsEnd; });
        for (Skip& skip : *skips_) {
            if (skip.offset >= to) skip.offset = static_cast<std::uint32_t>(skip.offset - (to - from) + length);
        }
    }
    return removed;
}

}  // namespace glimmora::detail

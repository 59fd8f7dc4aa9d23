#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "library/NewScreenShot.h"

namespace glimmora {

// A list of screenshots that is never changed once made, shared by every copy: the folder's
// list and a search's results travel through the pipelines to the grid, the status and the
// menu bar, and copying a hundred thousand screenshots at every step would cost more than
// the search. Reads like the vector it holds (and converts to one).
class SharedScreenshots {
public:
    using value_type = NewScreenShot;
    using const_iterator = std::vector<NewScreenShot>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    SharedScreenshots() : items_(none()) {}
    SharedScreenshots(std::vector<NewScreenShot> items)  // NOLINT: a list is made from a vector wherever one is
        : items_(std::make_shared<const std::vector<NewScreenShot>>(std::move(items))) {}
    SharedScreenshots(std::initializer_list<NewScreenShot> items) : SharedScreenshots(std::vector<NewScreenShot>(items)) {}

    const std::vector<NewScreenShot>& items() const { return *items_; }
    operator const std::vector<NewScreenShot>&() const { return *items_; }  // NOLINT

    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const_iterator begin() const { return items_->begin(); }
    const_iterator end() const { return items_->end(); }
    const NewScreenShot& operator[](std::size_t i) const { return (*items_)[i]; }
    const NewScreenShot& front() const { return items_->front(); }
    const NewScreenShot& back() const { return items_->back(); }

    friend bool operator==(const SharedScreenshots& a, const SharedScreenshots& b) {
        return a.items_ == b.items_ || *a.items_ == *b.items_;
    }
    friend bool operator==(const SharedScreenshots& a, const std::vector<NewScreenShot>& b) { return *a.items_ == b; }

private:
    static const std::shared_ptr<const std::vector<NewScreenShot>>& none() {
        static const auto empty = std::make_shared<const std::vector<NewScreenShot>>();
        return empty;
    }

    std::shared_ptr<const std::vector<NewScreenShot>> items_;
};

}  // namespace glimmora

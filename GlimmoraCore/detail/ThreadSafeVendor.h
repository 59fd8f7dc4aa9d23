#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/ThreadChecks.h"

namespace glimmora::detail {

// A fixed pool that lends each of its values to one user at a time, for values that must
// not be used by two threads at once (taggers, tokenizers). The pool is filled when it is
// made and never grows, shrinks or replaces a value.
template <class Value>
class ThreadSafeVendor {
public:
    // Calls vendor maxItems times, now and never again. A negative size is a programming
    // error and stops the process.
    ThreadSafeVendor(int maxItems, std::function<Value()> vendor) : vendor_(std::move(vendor)) {
        if (maxItems < 0) dispatch::fatalError("ThreadSafeVendor: negative pool size");
        list_.reserve(static_cast<std::size_t>(maxItems));
        for (int i = 0; i < maxItems; ++i) list_.push_back(std::make_unique<ItemWrapper>(vendor_()));
    }

    ThreadSafeVendor(const ThreadSafeVendor&) = delete;
    ThreadSafeVendor& operator=(const ThreadSafeVendor&) = delete;

    // Lends the first free value, in creation order, to use on the calling thread and takes
    // it back when use returns (or throws). When every value is lent, use is not called.
    void vend(const std::function<void(Value&)>& use) {
        ItemWrapper* taken = nullptr;
        {
            std::lock_guard lock(mutex_);
            for (auto& wrapper : list_) {
                if (wrapper->available) {
                    wrapper->available = false;
                    taken = wrapper.get();
                    break;
                }
            }
        }
        if (taken == nullptr) return;
        // The flag is only ever looked at under the lock, so the value goes back under it
        // too, also when use throws.
        struct Return {
            ThreadSafeVendor& vendor;
            ItemWrapper& wrapper;
            ~Return() {
                std::lock_guard lock(vendor.mutex_);
                wrapper.available = true;
            }
        } giveBack{*this, *taken};
        use(taken->item);
    }

    std::size_t size() const { return list_.size(); }

private:
    struct ItemWrapper {
        explicit ItemWrapper(Value v) : item(std::move(v)) {}
        Value item;
        bool available = true;
    };

    std::vector<std::unique_ptr<ItemWrapper>> list_;
    std::function<Value()> vendor_;
    // A plain lock, held for a flag's flip: every indexer operation borrows and returns a
    // pair, and a queue that hands its turn from thread to thread costs wake-ups there.
    std::mutex mutex_;
};

}  // namespace glimmora::detail

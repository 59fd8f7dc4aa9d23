#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/SerialQueue.h"
#include "platform/sharing/TextSharingService.h"

namespace glimmora {

// The services that can pass on the recommendation of Glimmora (the promotional text): looked
// up once, on the serial queue "share_services_sync", then reused. Lists are handed out on
// the main queue. Made and used on the main thread.
class PromotionShareServices {
public:
    using Services = std::vector<sharing::TextSharingService>;
    // Runs on "share_services_sync"; must not touch widgets.
    using Lookup = std::function<Services(std::string_view text)>;
    using Completion = std::function<void(const Services&)>;

    static constexpr const char* kQueueLabel = "share_services_sync";

    // The desktop's mail composer (when there is one) and "Copy".
    PromotionShareServices();
    explicit PromotionShareServices(Lookup lookup);
    // Waits for a lookup that is running; completions not yet delivered are dropped.
    ~PromotionShareServices();
    PromotionShareServices(const PromotionShareServices&) = delete;
    PromotionShareServices& operator=(const PromotionShareServices&) = delete;

    // Computes the list the first time, reuses it afterwards; completion runs on the main
    // queue, never before this returns.
    void loadShareServices(Completion completion);

    // "You should try Glimmora - the ultimate screenshot tool for Linux! Get 50% off with my
    // link: " followed by the referral link.
    static std::string promotionalText();
    // The lookup the default constructor uses: mail (xdg-email) when available, then "Copy",
    // which puts the text on the clipboard.
    static Services desktopServices(std::string_view text);

private:
    struct Cache;
    std::shared_ptr<Cache> cache_;
    // Completions check it on the main queue, so none runs after this object is gone.
    std::shared_ptr<bool> alive_;
    dispatch::SerialQueue shareServicesSync_;
};

}  // namespace glimmora

/*
 * Finds the services that can pass on the promotional text and hands them to callers on the main
 * queue. A request goes to the serial queue, where the first one runs the lookup and fills the
 * cache; later ones find it filled, and each answer then hops back to the main queue. The default
 * lookup takes the platform's text services and appends a clipboard entry.
 */
#include "shell/app/PromotionShareServices.h"

#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/dispatch/MainQueue.h"

namespace glimmora {

// Touched on the share queue only.
struct PromotionShareServices::Cache {
    Lookup lookup;
    std::optional<Services> services;
};

PromotionShareServices::PromotionShareServices() : PromotionShareServices(&PromotionShareServices::desktopServices) {}

PromotionShareServices::PromotionShareServices(Lookup lookup)
    : cache_(std::make_shared<Cache>()), alive_(std::make_shared<bool>(true)), shareServicesSync_(kQueueLabel) {
    cache_->lookup = std::move(lookup);
}

PromotionShareServices::~PromotionShareServices() { *alive_ = false; }

void PromotionShareServices::loadShareServices(Completion completion) {
    // Captures the cache itself and only a weak reference to the flag, so the block never reaches
    // into this object.
    shareServicesSync_.async([cache = cache_, alive = std::weak_ptr<bool>(alive_),
                              completion = std::move(completion)]() mutable {
        // An empty list counts as found too, so a lookup that yields nothing is not repeated.
        if (!cache->services) cache->services = cache->lookup ? cache->lookup(promotionalText()) : Services();
        dispatch::MainQueue::async([alive, services = *cache->services, completion = std::move(completion)] {
            const auto token = alive.lock();
            if (token && *token && completion) completion(services);
        });
    });
}

std::string PromotionShareServices::promotionalText() {
    return "You should try Glimmora - the ultimate screenshot tool for Linux! Get 50% off with my link: "
           "https://glimmora.app/r/friend";
}

PromotionShareServices::Services PromotionShareServices::desktopServices(std::string_view) {
    Services services = sharing::textSharingServices();
    sharing::TextSharingService copy;
    copy.id = "copy";
    copy.title = "Copy";
    copy.iconName = "edit-copy";
    // Performed from a menu, so on the main thread, where the clipboard lives.
    copy.action = [](std::string_view text) {
        // Without a clipboard the action reports false and copies nothing.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) return false;
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return true;
    };
    services.push_back(std::move(copy));
    return services;
}

}  // namespace glimmora

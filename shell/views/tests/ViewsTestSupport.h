#pragma once
// Shared set-up of the view tests: the test program's QApplication, screenshots and
// thumbnails to feed the cells.
#include <chrono>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "library/NewScreenShot.h"
#include "platform/thumbnails/QtThumbnail.h"
#include "testsupport/TestApplication.h"

namespace glimmora::testsupport {

// Every view needs the application; a file that includes this one installs it.
[[maybe_unused]] inline const bool viewsApplication = installTestApplication<QApplication>();

inline std::vector<NewScreenShot> screenshots(std::size_t count) {
    std::vector<NewScreenShot> list;
    const FileTime base{std::chrono::seconds(1700000000)};
    for (std::size_t i = 0; i < count; ++i) {
        const FileTime when = base + std::chrono::seconds(static_cast<long long>(i));
        list.emplace_back("/pictures/shot" + std::to_string(i) + ".png", when, when, 1000);
    }
    return list;
}

// A thumbnail with real pixels, w x h points at scale 1.
inline thumbnails::Thumbnail thumbnail(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return thumbnails::fromQImage(image, 1.0);
}

}  // namespace glimmora::testsupport

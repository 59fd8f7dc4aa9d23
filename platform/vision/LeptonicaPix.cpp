/*
 * Frees owned images through pixDestroy, which needs the pointer's address; null is skipped.
 */
#include "platform/vision/LeptonicaPix.h"

#include <leptonica/allheaders.h>

namespace glimmora::vision {

void PixDeleter::operator()(Pix* pix) const noexcept {
    if (pix != nullptr) {
        pixDestroy(&pix);
    }
}

}  // namespace glimmora::vision

#include "platform/vision/OpenMPThreads.h"

#include <dlfcn.h>

namespace glimmora::vision {

void limitOpenMPToCallingThread() {
    // Looked up rather than linked: the OpenMP runtime arrives with Tesseract, and this code
    // must not pull it in (or its compiler flags) on its own.
    using SetNumThreads = void (*)(int);
    static const auto setNumThreads =
        reinterpret_cast<SetNumThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setNumThreads != nullptr) {
        setNumThreads(1);
    }
}

}  // namespace glimmora::vision

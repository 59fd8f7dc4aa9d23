#include "platform/vision/OpenMPThreads.h"

#include <dlfcn.h>

namespace glimmora::vision {

void limitOpenMPToCallingThread() {
    // Looked up rather than linked: the OpenMP runtime arrives with Tesseract, and this code
    // must not pull it in (or its compiler flags) on its own.
    using SetInt = void (*)(int);
    static const auto setNumThreads = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setNumThreads != nullptr) {
        setNumThreads(1);
    }
    // Tesseract's parallel loops ask for a fixed team size (num_threads clauses), which
    // overrides the default set above; only the thread limit or the nesting limit binds them.
    // The thread limit is read once, when the runtime loads; the nesting limit belongs to the
    // calling thread, and at zero every parallel region it starts runs on that thread alone.
    if (setMaxActiveLevels != nullptr) {
        setMaxActiveLevels(0);
    }
}

}  // namespace glimmora::vision

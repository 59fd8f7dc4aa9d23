#pragma once

namespace glimmora {

// How the index finds the keys that contain a query term: through the gram lists, or by
// looking at every key. Both give the same keys; the scan is kept to check the lists.
enum class SubstringLookup { keyGrams, scan };

}  // namespace glimmora

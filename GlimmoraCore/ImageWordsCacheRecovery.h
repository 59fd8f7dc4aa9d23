#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmora {

// The entries of a damaged words cache document that still decode on their own, in file
// order (a key met twice appears twice; the later one counts). Each entry is taken as it
// stands: a key, then an object whose "words" is an array of strings. After an entry that
// does not decode, reading picks up again at the next place where an entry can start, so
// one bad byte costs the entry it falls in, not the whole cache.
std::vector<std::pair<std::string, std::vector<std::string>>> recoverWordsCacheEntries(std::string_view bytes);

}  // namespace glimmora

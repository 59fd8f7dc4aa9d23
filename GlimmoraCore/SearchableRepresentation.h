#pragma once
#include <string>
#include <unordered_set>

#include "platform/text/Instant.h"

namespace glimmora {

using WordSet = std::unordered_set<std::string>;
using DateSet = std::unordered_set<text::Instant, text::InstantHash>;

// What one item contributes to the index: its lowercased words and the dates it mentions.
struct SearchableRepresentation {
    WordSet words;
    DateSet dates;
};

}  // namespace glimmora

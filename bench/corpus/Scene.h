#pragma once
#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus/Rng.h"
#include "bench/corpus/Vocabulary.h"

namespace glimmora::corpus {

// The kinds of screenshot the corpus holds; the name starts every file name so a benchmark
// can report per kind.
enum class Category { Light, Dark, Small, Code, Table, Mixed, HiDpi };

std::string_view categoryName(Category category);

// The category of image `index`: a fixed cycle, so every kind appears in any corpus of 20 or
// more and the proportions hold for larger ones.
Category categoryForIndex(int index);

struct RenderedScene {
    QImage image;
    std::vector<std::string> truth;  // one entry per drawn line
};

// Draws one synthetic screenshot of `category`; everything random comes from `rng`.
RenderedScene renderScene(Category category, const Vocabulary& vocabulary, Rng& rng);

}  // namespace glimmora::corpus

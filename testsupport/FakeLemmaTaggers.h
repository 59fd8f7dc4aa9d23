#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/LemmaTagger.h"

namespace glimmora::text {

class IcuSegmenter;

// Taggers for tests: the same segmentation and options as the real tagger, with lemmas
// from a fixed source instead of WordNet.

// Gives no token a lemma.
class NoLemmaTagger : public LemmaTagger {
public:
    NoLemmaTagger();
    ~NoLemmaTagger() override;
    std::vector<TaggedToken> tag(std::string_view utf8, unsigned options) override;

private:
    std::unique_ptr<IcuSegmenter> segmenter_;
};

// Gives a word token the lemma the table lists for it (exact text), others none.
class FixedLemmaTagger : public LemmaTagger {
public:
    explicit FixedLemmaTagger(std::map<std::string, std::string> lemmas);
    ~FixedLemmaTagger() override;
    std::vector<TaggedToken> tag(std::string_view utf8, unsigned options) override;

private:
    std::map<std::string, std::string, std::less<>> lemmas_;
    std::unique_ptr<IcuSegmenter> segmenter_;
};

}  // namespace glimmora::text

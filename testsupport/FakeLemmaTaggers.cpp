/*
 * Both taggers pass the text and options on to an IcuSegmenter and differ in the lemma lookup they
 * give it: none, or a search in a fixed table.
 */
#include "testsupport/FakeLemmaTaggers.h"

#include "platform/text/IcuSegmenter.h"

namespace glimmora::text {

NoLemmaTagger::NoLemmaTagger() : segmenter_(std::make_unique<IcuSegmenter>()) {}

// Defined here because unique_ptr needs the complete IcuSegmenter to delete it, and the header
// only declares it.
NoLemmaTagger::~NoLemmaTagger() = default;

std::vector<TaggedToken> NoLemmaTagger::tag(std::string_view utf8, unsigned options) {
    return segmenter_->tag(utf8, options, {});
}

FixedLemmaTagger::FixedLemmaTagger(std::map<std::string, std::string> lemmas)
    : lemmas_(lemmas.begin(), lemmas.end()), segmenter_(std::make_unique<IcuSegmenter>()) {}

FixedLemmaTagger::~FixedLemmaTagger() = default;

std::vector<TaggedToken> FixedLemmaTagger::tag(std::string_view utf8, unsigned options) {
    return segmenter_->tag(utf8, options, [this](std::string_view token) -> std::optional<std::string> {
        const auto it = lemmas_.find(token);
        if (it == lemmas_.end()) return std::nullopt;
        return it->second;
    });
}

}  // namespace glimmora::text

/*
 * Splits a text into words on demand: setString hands the text over and marks the cached segments
 * stale, and the first token request after it runs the segmentation that later requests reuse.
 * Both tokenViews forms and tokens() go through one loop, which keeps the word-like segments as
 * views into the segmenter's text; tokens() then copies them.
 */
#include "platform/text/WordTokenizer.h"

#include "platform/text/IcuSegmenter.h"

namespace glimmora::text {

struct WordTokenizer::Impl {
    IcuSegmenter segmenter;
    std::vector<Segment> segments;
    bool segmented = false;

    const std::vector<Segment>& current() {
        if (!segmented) {
            segmenter.segments(segments);
            segmented = true;
        }
        return segments;
    }
};

WordTokenizer::WordTokenizer() : impl_(std::make_unique<Impl>()) {}

WordTokenizer::~WordTokenizer() = default;

void WordTokenizer::setString(std::string_view utf8) {
    impl_->segmenter.setText(utf8);
    impl_->segmented = false;
}

const std::string& WordTokenizer::string() const { return impl_->segmenter.text(); }

std::vector<std::string_view> WordTokenizer::tokenViews() {
    std::vector<std::string_view> tokens;
    // Words tend to alternate with separators, so about half the segments become tokens: 5
    // segments reserve room for 3.
    tokens.reserve(impl_->current().size() / 2 + 1);
    tokenViews(tokens);
    return tokens;
}

void WordTokenizer::tokenViews(std::vector<std::string_view>& out) {
    out.clear();
    const std::string_view text = impl_->segmenter.text();
    for (const Segment& segment : impl_->current()) {
        if (isWordToken(segment.kind)) out.push_back(text.substr(segment.begin, segment.end - segment.begin));
    }
}

std::vector<std::string> WordTokenizer::tokens() {
    const std::vector<std::string_view> views = tokenViews();
    std::vector<std::string> tokens;
    tokens.reserve(views.size());
    for (std::string_view token : views) tokens.emplace_back(token);
    return tokens;
}

}  // namespace glimmora::text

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
    const std::string_view text = impl_->segmenter.text();
    std::vector<std::string_view> tokens;
    for (const Segment& segment : impl_->current()) {
        if (segment.kind == SegmentKind::Token) tokens.push_back(text.substr(segment.begin, segment.end - segment.begin));
    }
    return tokens;
}

std::vector<std::string> WordTokenizer::tokens() {
    std::vector<std::string> tokens;
    for (std::string_view token : tokenViews()) tokens.emplace_back(token);
    return tokens;
}

}  // namespace glimmora::text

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
    const std::vector<Segment>& segments = impl_->current();
    std::vector<std::string_view> tokens;
    tokens.reserve(segments.size() / 2 + 1);
    for (const Segment& segment : segments) {
        if (isWordToken(segment.kind)) tokens.push_back(text.substr(segment.begin, segment.end - segment.begin));
    }
    return tokens;
}

std::vector<std::string> WordTokenizer::tokens() {
    const std::vector<std::string_view> views = tokenViews();
    std::vector<std::string> tokens;
    tokens.reserve(views.size());
    for (std::string_view token : views) tokens.emplace_back(token);
    return tokens;
}

}  // namespace glimmora::text

#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmora::text {

// Which tokens a tagger enumerates. With no options every segment of the text is
// enumerated, whitespace and punctuation included; the query uses all three omissions.
enum TagOptions : unsigned {
    TagOptionsNone = 0,
    OmitPunctuation = 2,
    OmitWhitespace = 4,
    OmitOther = 8,  // segments of control or format characters, and symbols and emoji
};

struct TaggedToken {
    std::string text;                  // the token as it stands in the text (UTF-8)
    std::optional<std::string> lemma;  // absent when the token has no lemma
};

// Enumerates the tokens of a text with their lemmas. An interface, so tests can use taggers
// that give no lemmas or fixed ones. Instances are not safe for concurrent use.
class LemmaTagger {
public:
    virtual ~LemmaTagger() = default;
    virtual std::vector<TaggedToken> tag(std::string_view utf8, unsigned options) = 0;
};

// The product's tagger (WordNet's morphology over the shared database), for callers that
// take a tagger factory and should not depend on which tagger that is.
std::unique_ptr<LemmaTagger> makeDefaultLemmaTagger();

}  // namespace glimmora::text

#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/LemmaTagger.h"

namespace glimmora::text {

// WordNet 3.0 morphology, loaded once from the database files into immutable tables:
// safe for concurrent use by construction.
class WordNetLemmatizer {
public:
    // The files of Debian's wordnet-base (/usr/share/wordnet) unless a folder is given.
    // Absent when an index file cannot be read; a missing exception list only loses that
    // part of speech's irregular forms.
    static std::shared_ptr<const WordNetLemmatizer> load(const std::filesystem::path& dictDir = {});
    // The process-wide instance, loaded on first use (absent without the database).
    static std::shared_ptr<const WordNetLemmatizer> shared();

    // The lemma policy: a word that is itself a base form in WordNet has no lemma ("meeting",
    // "data", "better"); otherwise the first base form WordNet's morphology gives, trying
    // verb, noun, adjective, adverb ("folders" -> "folder", "went" -> "go"). One exception:
    // a word that WordNet lists as an adjective but not as a verb, and that the verb
    // morphology reduces, is a participle and gets the verb ("opened" -> "open", "running"
    // -> "run"). Only ASCII words of up to 64 bytes are looked up; the word is expected
    // lowercased.
    std::optional<std::string> lemma(std::string_view word) const;

    ~WordNetLemmatizer();

private:
    WordNetLemmatizer();
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// A LemmaTagger over WordNetLemmatizer and the same ICU segmentation as WordTokenizer.
// Cheap to create; one instance per thread.
class WordNetLemmaTagger : public LemmaTagger {
public:
    explicit WordNetLemmaTagger(std::shared_ptr<const WordNetLemmatizer> lemmatizer = WordNetLemmatizer::shared());
    ~WordNetLemmaTagger() override;
    std::vector<TaggedToken> tag(std::string_view utf8, unsigned options) override;

private:
    std::shared_ptr<const WordNetLemmatizer> lemmatizer_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace glimmora::text

#include "platform/text/WordNetLemmaTagger.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/text/IcuSegmenter.h"
#include "platform/text/Utf8.h"
#include "platform/files/WholeFile.h"

#ifndef GLIMMORA_WORDNET_DIR
#define GLIMMORA_WORDNET_DIR "/usr/share/wordnet"
#endif

namespace glimmora::text {
namespace {

enum Pos : std::uint8_t { Verb = 0, Noun = 1, Adjective = 2, Adverb = 3 };
constexpr std::array<Pos, 4> kLookupOrder{Verb, Noun, Adjective, Adverb};
constexpr std::array<const char*, 4> kFileSuffix{"verb", "noun", "adj", "adv"};

constexpr std::size_t kMaxWordBytes = 64;

struct Detachment {
    std::string_view suffix;
    std::string_view ending;
};
// WordNet's detachment rules, in the order its morphology tries them. Adverbs have none.
constexpr std::array<Detachment, 8> kNounRules{{
    {"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"},
}};
constexpr std::array<Detachment, 8> kVerbRules{{
    {"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""},
}};
constexpr std::array<Detachment, 4> kAdjectiveRules{{{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}};

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::optional<std::string> bytes = files::readWholeFile(path);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

// Calls `line` for every line of `text`, without its line break.
template <typename F>
void forEachLine(std::string_view text, F&& line) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string_view nextField(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \r"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// Single words only: WordNet joins the words of a collocation with underscores, and a
// token never spans words.
bool usable(std::string_view word) {
    return !word.empty() && word.size() <= kMaxWordBytes && word.find('_') == std::string_view::npos;
}

}  // namespace

// Every word of the database once, in one arena, behind an open-addressing hash table.
// A word knows the parts of speech whose index lists it and, for irregular forms, the
// first base form each exception list gives.
struct WordNetLemmatizer::Tables {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    struct Word {
        std::uint32_t offset = 0;
        std::uint8_t length = 0;
        std::uint8_t indexed = 0;     // bit per Pos: listed in that index
        std::uint8_t exceptions = 0;  // bit per Pos: has an entry in that exception list
    };
    struct Exception {
        std::uint32_t word;  // Word indices
        Pos pos;
        std::uint32_t base;
        bool operator<(const Exception& other) const {
            return word != other.word ? word < other.word : pos < other.pos;
        }
    };

    std::string arena;
    std::vector<Word> words;
    std::vector<std::uint32_t> slots;  // Word index per slot, kNone when empty
    std::vector<Exception> exceptions;  // sorted

    std::string_view text(const Word& word) const { return std::string_view(arena).substr(word.offset, word.length); }

    std::size_t slotOf(std::string_view key) const {
        const std::size_t mask = slots.size() - 1;
        std::size_t slot = std::hash<std::string_view>{}(key) & mask;
        while (slots[slot] != kNone && text(words[slots[slot]]) != key) slot = (slot + 1) & mask;
        return slot;
    }

    const Word* find(std::string_view key) const {
        const std::uint32_t index = slots[slotOf(key)];
        return index == kNone ? nullptr : &words[index];
    }

    void grow() {
        std::vector<std::uint32_t> old(slots.empty() ? 0 : slots.size() * 2, kNone);
        slots.swap(old);
        if (slots.empty()) slots.assign(1 << 16, kNone);
        for (std::uint32_t index : old) {
            if (index != kNone) slots[slotOf(text(words[index]))] = index;
        }
    }

    std::uint32_t insert(std::string_view key) {
        if ((words.size() + 1) * 2 > slots.size()) grow();
        const std::size_t slot = slotOf(key);
        if (slots[slot] != kNone) return slots[slot];
        Word word;
        word.offset = static_cast<std::uint32_t>(arena.size());
        word.length = static_cast<std::uint8_t>(key.size());
        arena.append(key);
        words.push_back(word);
        slots[slot] = static_cast<std::uint32_t>(words.size() - 1);
        return slots[slot];
    }

    void addIndex(std::string_view contents, Pos pos) {
        forEachLine(contents, [&](std::string_view line) {
            if (line.empty() || line.front() == ' ') return;  // the licence header
            const std::string_view lemma = nextField(line);
            if (usable(lemma)) words[insert(lemma)].indexed |= static_cast<std::uint8_t>(1u << pos);
        });
    }

    void addExceptions(std::string_view contents, Pos pos) {
        forEachLine(contents, [&](std::string_view line) {
            const std::string_view inflected = nextField(line);
            const std::string_view base = nextField(line);
            if (!usable(inflected) || !usable(base) || inflected == base) return;
            const std::uint32_t word = insert(inflected);
            if (words[word].exceptions & (1u << pos)) return;  // the first base form counts
            const std::uint32_t baseWord = insert(base);
            words[word].exceptions |= static_cast<std::uint8_t>(1u << pos);
            exceptions.push_back(Exception{word, pos, baseWord});
        });
    }

    std::optional<std::string_view> exceptionBase(const Word& word, Pos pos) const {
        if (!(word.exceptions & (1u << pos))) return std::nullopt;
        const auto index = static_cast<std::uint32_t>(&word - words.data());
        const auto it = std::lower_bound(exceptions.begin(), exceptions.end(), Exception{index, pos, 0});
        return text(words[it->base]);
    }

    bool indexed(std::string_view candidate, Pos pos) const {
        const Word* word = find(candidate);
        return word && (word->indexed & (1u << pos));
    }

    // The first base form that WordNet's morphology gives `word` as a `pos`: its entry in
    // the exception list, else the first detachment whose result that index lists.
    std::optional<std::string> morph(std::string_view word, const Word* known, Pos pos) const {
        if (known) {
            if (const auto base = exceptionBase(*known, pos)) return std::string(*base);
        }
        const auto tryRules = [&](const auto& rules) -> std::optional<std::string> {
            for (const Detachment& rule : rules) {
                if (word.size() <= rule.suffix.size() || !word.ends_with(rule.suffix)) continue;
                std::string candidate(word.substr(0, word.size() - rule.suffix.size()));
                candidate += rule.ending;
                if (candidate != word && indexed(candidate, pos)) return candidate;
            }
            return std::nullopt;
        };
        switch (pos) {
            case Noun:
                // As in WordNet: "glass" is not the plural of "glas", and short words are not stripped.
                if (word.size() <= 2 || word.ends_with("ss")) return std::nullopt;
                return tryRules(kNounRules);
            case Verb:
                return tryRules(kVerbRules);
            case Adjective:
                return tryRules(kAdjectiveRules);
            case Adverb:
                return std::nullopt;
        }
        return std::nullopt;
    }
};

WordNetLemmatizer::WordNetLemmatizer() : tables_(std::make_unique<Tables>()) {}

WordNetLemmatizer::~WordNetLemmatizer() = default;

std::shared_ptr<const WordNetLemmatizer> WordNetLemmatizer::load(const std::filesystem::path& dictDir) {
    const std::filesystem::path dir = dictDir.empty() ? std::filesystem::path(GLIMMORA_WORDNET_DIR) : dictDir;
    std::shared_ptr<WordNetLemmatizer> made(new WordNetLemmatizer());
    Tables& tables = *made->tables_;
    tables.arena.reserve(1 << 20);
    tables.words.reserve(100000);
    std::string contents;
    for (Pos pos : kLookupOrder) {
        if (!readFile(dir / (std::string("index.") + kFileSuffix[pos]), contents)) return nullptr;
        tables.addIndex(contents, pos);
    }
    // A missing exception list only costs the irregular forms of that part of speech.
    for (Pos pos : kLookupOrder) {
        if (readFile(dir / (std::string(kFileSuffix[pos]) + ".exc"), contents)) tables.addExceptions(contents, pos);
    }
    std::sort(tables.exceptions.begin(), tables.exceptions.end());
    tables.arena.shrink_to_fit();
    tables.words.shrink_to_fit();
    tables.exceptions.shrink_to_fit();
    return made;
}

std::shared_ptr<const WordNetLemmatizer> WordNetLemmatizer::shared() {
    static const std::shared_ptr<const WordNetLemmatizer> instance = load();
    return instance;
}

std::optional<std::string> WordNetLemmatizer::lemma(std::string_view word) const {
    if (word.empty() || word.size() > kMaxWordBytes || !isAscii(word)) return std::nullopt;
    const Tables& tables = *tables_;
    const Tables::Word* known = tables.find(word);
    const std::uint8_t indexed = known ? known->indexed : 0;
    constexpr auto bit = [](Pos pos) { return static_cast<std::uint8_t>(1u << pos); };

    // A verb's base form stays as typed ("better", "found").
    if (indexed & bit(Verb)) return std::nullopt;
    // WordNet lists many participles as adjectives ("opened", "running"); they are read as
    // the verb when the verb morphology reduces them, so they meet the verb's other forms.
    if (indexed & bit(Adjective)) {
        if (auto base = tables.morph(word, known, Verb)) return base;
    }
    // Any other base form stays as typed ("meeting", "data"), so typing it finds it.
    if (indexed) return std::nullopt;
    for (Pos pos : kLookupOrder) {
        if (auto base = tables.morph(word, known, pos)) return base;
    }
    return std::nullopt;
}

struct WordNetLemmaTagger::Impl {
    IcuSegmenter segmenter;
};

WordNetLemmaTagger::WordNetLemmaTagger(std::shared_ptr<const WordNetLemmatizer> lemmatizer)
    : lemmatizer_(std::move(lemmatizer)), impl_(std::make_unique<Impl>()) {}

WordNetLemmaTagger::~WordNetLemmaTagger() = default;

std::vector<TaggedToken> WordNetLemmaTagger::tag(std::string_view utf8, unsigned options) {
    if (!lemmatizer_) return impl_->segmenter.tag(utf8, options, {});
    const WordNetLemmatizer& lemmatizer = *lemmatizer_;
    return impl_->segmenter.tag(utf8, options, [&](std::string_view token) { return lemmatizer.lemma(token); });
}

std::unique_ptr<LemmaTagger> makeDefaultLemmaTagger() { return std::make_unique<WordNetLemmaTagger>(); }

}  // namespace glimmora::text

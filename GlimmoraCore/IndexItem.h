#pragma once
#include <concepts>
#include <cstddef>
#include <functional>

#include "GlimmoraCore/IndexContext.h"
#include "GlimmoraCore/SearchableRepresentation.h"
#include "platform/text/WordTokenizer.h"

namespace glimmora {

// What the indexer needs of an item: equality and a std::hash (the index keeps items in
// lists, removes them by equality and scores them in hashed maps), and one operation that
// produces the item's words and dates.
//
// searchableRepresentation(context, tokenizer, progress, completion):
// - context is the indexer's, shared by all its operations;
// - tokenizer is lent for the duration of the call only;
// - progress may be called any number of times, from any thread, with the fraction of the
//   item's work that is done (0 to 1), before the completion;
// - completion is called at most once, before the call returns. An item that never calls
//   it is not indexed; a completion after the call has returned is ignored.
// The call runs on an indexer thread and may take as long as the item's work takes.
// An item may also offer searchableWordList with the same arguments, completing with its
// words in the representation's word list instead of its set; the indexer then calls that.
template <class T>
concept IndexItem =
    std::equality_comparable<T> && std::copy_constructible<T> &&
    requires(const T& t, const IndexContext& context, text::WordTokenizer& tokenizer,
             std::function<void(double)> progress,
             std::function<void(SearchableRepresentation)> completion) {
        t.searchableRepresentation(context, tokenizer, progress, completion);
        { std::hash<T>{}(t) } -> std::convertible_to<std::size_t>;
    };

}  // namespace glimmora

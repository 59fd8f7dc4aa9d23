#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageFile.h"
#include "GlimmoraCore/IndexContext.h"
#include "GlimmoraCore/SearchableRepresentation.h"
#include "platform/text/WordTokenizer.h"

namespace glimmora {

class ImageWordsCache;
using FileTime = std::chrono::system_clock::time_point;

// One image file of the watched folder. Equal (and hashed) by path and modification date,
// at full precision: a modified file is a new item, an unchanged file lists as the same.
//
// A handle to one immutable record: the folder's list, the index, the search results and
// the grid all hold the same record, so passing a list of a hundred thousand screenshots
// along copies no text, and equality and hashing rarely need to look at the path (the hash
// is worked out once).
class NewScreenShot final : public ImageFile {
public:
    NewScreenShot() = default;
    NewScreenShot(std::string path, FileTime createDate, FileTime modifyDate, std::uint64_t fileSize);

    const std::string& path() const { return data_ ? data_->path : empty(); }
    const std::string& fileName() const { return data_ ? data_->fileName : empty(); }
    FileTime createDate() const { return data_ ? data_->createDate : FileTime{}; }
    FileTime modifyDate() const { return data_ ? data_->modifyDate : FileTime{}; }
    std::uint64_t fileSize() const { return data_ ? data_->fileSize : 0; }
    std::size_t hash() const { return data_ ? data_->hash : 0; }

    // The file's path; the desktop's "file://" form is made where a URL is handed out.
    std::filesystem::path url() const override { return path(); }
    // The path followed directly by the modification time in UTC, whole seconds:
    // "/home/a/s.png2020-01-02 03:04:05 +0000". Existing words caches hold this text.
    std::string cacheKey() const override;

    // Words from the words cache when it has an entry (an empty list counts), otherwise
    // from text recognition, whose result is then stored. Calls completion exactly once,
    // before returning.
    void searchableRepresentation(const IndexContext& context, text::WordTokenizer& tokenizer,
                                  const std::function<void(double)>& progress,
                                  const std::function<void(SearchableRepresentation)>& completion) const;
    // The same, with the words in the representation's word list rather than its set: what
    // the indexer asks for, as a set costs an allocation per word.
    void searchableWordList(const IndexContext& context, text::WordTokenizer& tokenizer,
                            const std::function<void(double)>& progress,
                            const std::function<void(SearchableRepresentation)>& completion) const;

    // Asks for the shared record's reference count (make_shared keeps it just before the
    // record) to be read ahead of a copy; only a hint, it changes nothing.
    void prefetch() const {
        if (!data_) return;
        const std::uintptr_t record = reinterpret_cast<std::uintptr_t>(data_.get());
        __builtin_prefetch(reinterpret_cast<const void*>(record - sizeof(void*)), 1);
    }

    bool operator==(const NewScreenShot& other) const {
        if (data_ == other.data_) return true;
        return hash() == other.hash() && modifyDate() == other.modifyDate() && path() == other.path();
    }

private:
    // Stores what was recognised of this version once its cache key can no longer stand
    // for another version, and never when the file has changed meanwhile.
    void storeOnceSettled(ImageWordsCache& cache, const std::vector<std::string>& strings) const;

    struct Data {
        std::string path;
        std::string fileName;
        FileTime createDate{};
        FileTime modifyDate{};
        std::uint64_t fileSize = 0;
        std::size_t hash = 0;
    };
    static const std::string& empty();

    std::shared_ptr<const Data> data_;
};

// Lists run newest modification first; a stable sort with this keeps files of equal
// modification time in listing order.
struct NewestFirst {
    bool operator()(const NewScreenShot& a, const NewScreenShot& b) const { return a.modifyDate() > b.modifyDate(); }
};

// Whether words recognised from one version of a file may be stored under its cache key,
// whose time has whole seconds only: not while the file may still change within that
// second (a later version would then find the earlier one's words), and never once it has
// changed.
enum class CacheStoreTime { now, later, never };
struct CacheStoreDecision {
    CacheStoreTime when = CacheStoreTime::never;
    std::chrono::system_clock::duration delay{};  // for later: until the second has passed
};
// recognised: the version the words come from; current: the file as it is now (absent:
// gone); now: the wall clock.
CacheStoreDecision cacheStoreDecision(FileTime recognisedModifyDate, std::uint64_t recognisedSize,
                                      const std::optional<std::pair<FileTime, std::uint64_t>>& current, FileTime now);

// "yyyy-MM-dd HH:mm:ss +0000" of t in UTC, the fraction of a second dropped (floored, also
// before 1970).
std::string utcKeyTimestamp(FileTime t);

}  // namespace glimmora

template <>
struct std::hash<glimmora::NewScreenShot> {
    std::size_t operator()(const glimmora::NewScreenShot& s) const noexcept { return s.hash(); }
};

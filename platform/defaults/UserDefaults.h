#pragma once
// A typed user-defaults store: the application's preference values, by key.
//
// Reads look at the stored values first, then at the registration domain (in-memory
// defaults that are never written), then give nothing. Every change is written to disk at
// once when the store has a file.
//
// The file is one JSON object that maps each key to a tagged value:
//   {"window_style": {"type": "text", "value": "minimal"},
//    "number_of_columns": {"type": "integer", "value": 4},
//    "ratio": {"type": "real", "value": 0.5},
//    "show_in_dock": {"type": "boolean", "value": true},
//    "bookmark": {"type": "data", "value": "<Base64>"},
//    "list": {"type": "array", "value": [{"type": "integer", "value": 1}, ...]},
//    "map": {"type": "dictionary", "value": {"k": {"type": "text", "value": "v"}}}}
// A real that is not finite is written as the text "nan", "inf" or "-inf". Text is UTF-8;
// a byte sequence that is not UTF-8 is written with U+FFFD in its place (use data for
// arbitrary bytes).
//
// The file is replaced atomically (a temporary file in the same folder, flushed to disk,
// then renamed over it), so a crash leaves either the old or the new contents. A file
// that is not a JSON object, cannot be read, or is not a regular file at all (a folder, a
// FIFO: never opened in a way that could block) is moved aside to
// "<name>.damaged-<unix time>" and the store starts empty, so the user's data can still be
// recovered by hand; setAsideAtOpen() tells what happened. Temporaries that a killed writer
// left are removed at open. An entry whose type
// this version does not know (or whose value does not fit its type) reads as not stored,
// but it is kept and written back unchanged until that key is set or removed.
//
// Thread-safe. Observers are called on the thread that made the change, after the store's
// lock has been released, so they may read and write the store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/DefaultsValue.h"
#include "platform/reactive/Cancellable.h"

namespace glimmora::defaults {

class UserDefaults {
public:
    // A store that lives only as long as the process (tests, fallbacks).
    static std::shared_ptr<UserDefaults> inMemory();
    // A store kept in file; the folder is created on the first write. A missing file is an
    // empty store.
    static std::shared_ptr<UserDefaults> open(std::filesystem::path file);
    // The application's own store: defaults.json in files::glimmoraConfigDirectory(). Made on first use; replaceable.
    static std::shared_ptr<UserDefaults> standard();
    // Replaces what standard() returns (nullptr: back to the file store on next use).
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds to (and replaces keys of) the registration domain. Not written, not observed.
    void registerDefaults(const std::map<std::string, Value>& defaults);

    // The stored value, else the registered one, else nothing.
    std::optional<Value> objectForKey(std::string_view key) const;

    // True for a boolean true, a non-zero integer or real, and a text "YES", "true" or
    // "1" in any capitals; false for everything else, including no value.
    bool boolForKey(std::string_view key) const;
    // An integer as is, a real truncated toward zero (clamped to the integer range; NaN
    // gives 0), a boolean as 0 or 1; 0 for anything else. Unlike some platforms, a text
    // is never parsed as a number: "4" gives 0.
    std::int64_t integerForKey(std::string_view key) const;
    // A real as is, an integer or boolean converted; 0 for anything else (text included).
    double doubleForKey(std::string_view key) const;
    // Text only; numbers are not turned into text.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Data only; text is not turned into bytes.
    std::optional<std::string> dataForKey(std::string_view key) const;
    std::optional<std::vector<Value>> arrayForKey(std::string_view key) const;
    std::optional<std::map<std::string, Value>> dictionaryForKey(std::string_view key) const;

    void setObject(std::string_view key, Value value);
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string value);
    void setData(std::string_view key, std::string bytes);
    // Removes the stored value; reads fall back to the registration domain.
    void removeObject(std::string_view key);
    // Removes every stored value (the registration domain stays); the file is rewritten
    // empty. Observers of each removed key are told.
    void removePersistentDomain();

    // The keys that hold a stored (readable) value, sorted.
    std::vector<std::string> storedKeys() const;
    // The file behind this store; empty for an in-memory store.
    std::filesystem::path filePath() const;

    // What open() found in the file's place and moved aside, if it did.
    struct SetAside {
        enum class Reason { damaged, notAFile, unreadable };
        Reason reason;
        std::filesystem::path movedTo;  // empty when it could not be moved
    };
    std::optional<SetAside> setAsideAtOpen() const;
    // Keeps a copy of the file as it is now beside it ("<name>.damaged-<unix time>"), before
    // a value read from it is replaced. Returns the copy's path; absent without a file or
    // when no copy could be made.
    std::optional<std::filesystem::path> keepCopy() const;

    // Calls onChange after every set of key (also one that stores the same value again)
    // and after every removal of a stored value of key, on the changing thread. Changes to
    // the registration domain are not reported. Dropping or cancelling the handle stops the
    // calls; once cancel() has returned no new call starts (a call running on another
    // thread is waited for). The store keeps onChange until then, so onChange should not
    // hold the store strongly unless the handle is cancelled. The handle may outlive the
    // store.
    reactive::Cancellable observe(std::string key, std::function<void()> onChange);

private:
    struct State;
    explicit UserDefaults(std::shared_ptr<State> state);
    void notify(const std::vector<std::string>& keys) const;

    std::shared_ptr<State> state_;
};

}  // namespace glimmora::defaults

/*
 * Keeps preference values in maps behind one mutex and, when there is a file, rewrites it whole on
 * each change to the stored values. A change edits the maps and writes the file under the lock,
 * releases the lock, and only then runs the observers of the changed keys. The typed readers all
 * go through objectForKey() and convert the copy it returns. Cancel handles reach the state
 * through a weak pointer, so they neither keep the store alive nor depend on it.
 */
#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"
#include "platform/defaults/FileFormat.h"
#include "platform/files/XdgDirectories.h"

namespace glimmora::defaults {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Observer {
    // Held while the observer runs, and by cancel(), so that once cancel() returns no new
    // call starts. Recursive: an observer may cancel itself.
    std::recursive_mutex mutex;
    // Read and written with mutex held. notify() may still hold this observer in its list after
    // cancel() has taken it out of the map, and this flag is what stops that late call.
    bool active = true;
    std::function<void()> onChange;
};

// The four-iterator form of std::equal also compares lengths, so "yes" does not match "yes!". The
// casts are needed because std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Converting an out-of-range or NaN double to an integer is undefined in C++, so those cases are
// settled before the cast. 2.75 gives 2, -2.75 gives -2, and 1e300 gives the largest integer.
std::int64_t truncateToInteger(double d) {
    if (std::isnan(d)) return 0;
    constexpr double kMax = 9223372036854775807.0;  // rounds to 2^63
    // Has to be >= because 2^63 itself is one past the largest integer. At the other end -2^63 is
    // exactly the smallest integer, so <= gives the right answer there too.
    if (d >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (d <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

}  // namespace

// The mutex guards everything here except file, which is set before the store is handed out and
// not changed afterwards. A key is in values or in unreadable, never in both: load() puts it in
// one of them, and setObject() erases it from the other.
struct UserDefaults::State {
    mutable std::mutex mutex;
    fs::path file;  // empty: in memory only
    std::map<std::string, Value, std::less<>> values;
    // Entries of the file this version cannot read, written back as they came.
    std::map<std::string, json, std::less<>> unreadable;
    std::map<std::string, Value, std::less<>> registered;
    // A multimap, since several observers may watch the same key.
    std::multimap<std::string, std::shared_ptr<Observer>, std::less<>> observers;
    std::optional<SetAside> setAside;

    void setFileAside(SetAside::Reason reason) {
        // Moved, not deleted: the next write must not destroy what the person may still
        // want back.
        setAside = SetAside{reason, files::moveAside(file).value_or(fs::path())};
    }

    // Runs inside open() before any other thread can see the state, so it takes no lock.
    void load() {
        // Nobody else writes here: a temporary that nobody holds was left by a kill.
        files::removeStaleTemporaries(file);
        files::StoredFileRead read = files::readStoredFile(file);
        using Status = files::StoredFileRead::Status;
        if (read.status == Status::missing) return;
        if (read.status == Status::notRegular) {
            // A FIFO would block the start for ever, a folder would take no write.
            setFileAside(SetAside::Reason::notAFile);
            return;
        }
        // With exceptions turned off, a parse error gives a discarded document instead of
        // throwing. A file that could not be read is given the same mark, so both end in the
        // branch below and differ only in the reason.
        json document = read.status == Status::read ? json::parse(read.bytes, nullptr, false)
                                                    : json(json::value_t::discarded);
        // The document holds its own copies by now, so the raw text is freed before the values are
        // built.
        read.bytes = std::string();
        if (document.is_discarded() || !document.is_object()) {
            setFileAside(read.status == Status::read ? SetAside::Reason::damaged : SetAside::Reason::unreadable);
            return;
        }
        for (auto& [key, entry] : document.items()) {
            if (std::optional<Value> value = fileformat::decode(entry)) {
                values.emplace(key, std::move(*value));
            } else {
                // The raw entry is moved out of the document, which is not used again after this
                // loop.
                unreadable.emplace(key, std::move(entry));
            }
        }
    }

    // Called with mutex held, so the file always ends with the latest state. A failed
    // write keeps the values in memory; the next change tries again.
    void writeLocked() const {
        if (file.empty()) return;
        json document = json::object();
        for (const auto& [key, entry] : unreadable) document[key] = entry;
        for (const auto& [key, value] : values) document[key] = fileformat::encode(value);
        // By default dump() throws on text that is not UTF-8. With replace, one bad string cannot
        // stop all the other values from being written.
        std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
        text += '\n';
        files::writeFileAtomically(file, text);
    }
};

UserDefaults::UserDefaults(std::shared_ptr<State> state) : state_(std::move(state)) {}

UserDefaults::~UserDefaults() = default;

std::shared_ptr<UserDefaults> UserDefaults::inMemory() {
    // The constructor is private, so std::make_shared cannot call it.
    return std::shared_ptr<UserDefaults>(new UserDefaults(std::make_shared<State>()));
}

std::shared_ptr<UserDefaults> UserDefaults::open(fs::path file) {
    auto state = std::make_shared<State>();
    state->file = std::move(file);
    state->load();
    return std::shared_ptr<UserDefaults>(new UserDefaults(std::move(state)));
}

namespace {
std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;
}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    // Opening under the lock means two threads that ask first at the same moment get one store,
    // not two that overwrite each other's file.
    if (!standardDefaults) standardDefaults = open(files::glimmoraConfigDirectory() / "defaults.json");
    return standardDefaults;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::shared_ptr<UserDefaults> previous;
    {
        std::lock_guard lock(standardMutex);
        previous = std::exchange(standardDefaults, std::move(defaults));
    }
    // previous is released here, outside the lock.
}

// A later registration of a key wins over an earlier one. Stored values are left alone, so a
// registered value shows only while its key has nothing stored.
void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults) {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, value] : defaults) state_->registered.insert_or_assign(key, value);
}

// Returns a copy, so the caller can go on using the value after the lock is released and the key
// has changed.
std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    if (auto it = state_->values.find(key); it != state_->values.end()) return it->second;
    // An entry this version cannot read counts as not stored.
    if (auto it = state_->registered.find(key); it != state_->registered.end()) return it->second;
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value) return false;
    switch (value->type()) {
        case ValueType::boolean: return *value->asBool();
        case ValueType::integer: return *value->asInteger() != 0;
        // NaN is not equal to 0, so it reads as true here while integerForKey() gives 0 for it.
        case ValueType::real: return *value->asDouble() != 0;
        case ValueType::text: {
            const std::string& text = *value->asText();
            return equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true") || text == "1";
        }
        default: return false;
    }
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value) return 0;
    switch (value->type()) {
        case ValueType::boolean: return *value->asBool() ? 1 : 0;
        case ValueType::integer: return *value->asInteger();
        case ValueType::real: return truncateToInteger(*value->asDouble());
        default: return 0;
    }
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value) return 0;
    switch (value->type()) {
        case ValueType::boolean: return *value->asBool() ? 1 : 0;
        // A double holds every integer only up to 2^53; larger ones may be rounded.
        case ValueType::integer: return static_cast<double>(*value->asInteger());
        case ValueType::real: return *value->asDouble();
        default: return 0;
    }
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->asText()) return std::nullopt;
    return *value->asText();
}

std::optional<std::string> UserDefaults::dataForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->asData()) return std::nullopt;
    return *value->asData();
}

std::optional<std::vector<Value>> UserDefaults::arrayForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->asArray()) return std::nullopt;
    return *value->asArray();
}

std::optional<std::map<std::string, Value>> UserDefaults::dictionaryForKey(std::string_view key) const {
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->asDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// The map change and the write share one lock, so two setters cannot leave the older state in the
// file. Observers are told after the lock is released, because the mutex is not recursive and an
// observer that reads the store would otherwise deadlock.
void UserDefaults::setObject(std::string_view key, Value value) {
    {
        std::lock_guard lock(state_->mutex);
        state_->values.insert_or_assign(std::string(key), std::move(value));
        // A readable value now replaces the raw entry. Left in place, the old entry would come
        // back at the next write after this key is removed.
        if (auto it = state_->unreadable.find(key); it != state_->unreadable.end()) state_->unreadable.erase(it);
        state_->writeLocked();
    }
    notify({std::string(key)});
}

void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Value::boolean(value)); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { setObject(key, Value::integer(value)); }
void UserDefaults::setDouble(std::string_view key, double value) { setObject(key, Value::real(value)); }
void UserDefaults::setString(std::string_view key, std::string value) {
    setObject(key, Value::text(std::move(value)));
}
void UserDefaults::setData(std::string_view key, std::string bytes) { setObject(key, Value::data(std::move(bytes))); }

// Dropping an entry that could not be read counts as a removal too: it is written and reported,
// although reads gave nothing for it before. A key that is in neither map causes no write and no
// call.
void UserDefaults::removeObject(std::string_view key) {
    bool removed = false;
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->values.find(key); it != state_->values.end()) {
            state_->values.erase(it);
            removed = true;
        }
        if (auto it = state_->unreadable.find(key); it != state_->unreadable.end()) {
            state_->unreadable.erase(it);
            removed = true;
        }
        if (removed) state_->writeLocked();
    }
    if (removed) notify({std::string(key)});
}

// The keys are collected before the maps are cleared, since notify() needs them afterwards. The
// two maps share no key, so none is listed twice. The file is written even if nothing was stored.
void UserDefaults::removePersistentDomain() {
    std::vector<std::string> keys;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& entry : state_->values) keys.push_back(entry.first);
        for (const auto& entry : state_->unreadable) keys.push_back(entry.first);
        state_->values.clear();
        state_->unreadable.clear();
        state_->writeLocked();
    }
    notify(keys);
}

std::vector<std::string> UserDefaults::storedKeys() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> keys;
    keys.reserve(state_->values.size());
    for (const auto& entry : state_->values) keys.push_back(entry.first);
    return keys;
}

// No lock is needed, because file does not change once the store exists.
fs::path UserDefaults::filePath() const { return state_->file; }

std::optional<UserDefaults::SetAside> UserDefaults::setAsideAtOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->setAside;
}

// Holding the lock keeps this store from replacing the file while it is being copied.
std::optional<fs::path> UserDefaults::keepCopy() const {
    std::lock_guard lock(state_->mutex);
    if (state_->file.empty()) return std::nullopt;
    return files::copyAside(state_->file);
}

reactive::Cancellable UserDefaults::observe(std::string key, std::function<void()> onChange) {
    auto observer = std::make_shared<Observer>();
    observer->onChange = std::move(onChange);
    {
        std::lock_guard lock(state_->mutex);
        // The key is copied here because the handle below moves it away.
        state_->observers.emplace(key, observer);
    }
    // A strong pointer would let a forgotten handle keep the whole state alive. Once the store is
    // gone, lock() gives null and cancelling only clears the flag.
    std::weak_ptr<State> weakState = state_;
    return reactive::Cancellable([weakState, key = std::move(key), observer] {
        {
            // Taking this lock waits for a call that is running on another thread. It is released
            // before the state's mutex is taken, so the two are not held together here.
            std::lock_guard lock(observer->mutex);
            observer->active = false;
        }
        if (std::shared_ptr<State> state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            auto [first, last] = state->observers.equal_range(key);
            for (auto it = first; it != last; ++it) {
                // Several observers may share the key, so the right one is found by its address.
                if (it->second == observer) {
                    state->observers.erase(it);
                    break;
                }
            }
        }
    });
}

// Copies the observers under the store's lock and runs them after releasing it. The shared
// pointers keep an observer alive even if it cancels itself during its own call.
void UserDefaults::notify(const std::vector<std::string>& keys) const {
    std::vector<std::shared_ptr<Observer>> due;
    {
        std::lock_guard lock(state_->mutex);
        for (const std::string& key : keys) {
            auto [first, last] = state_->observers.equal_range(key);
            for (auto it = first; it != last; ++it) due.push_back(it->second);
        }
    }
    for (const std::shared_ptr<Observer>& observer : due) {
        std::lock_guard lock(observer->mutex);
        // The flag is checked under the same lock that cancel() takes, so an observer cancelled
        // since the list was copied is skipped.
        if (observer->active && observer->onChange) observer->onChange();
    }
}

}  // namespace glimmora::defaults

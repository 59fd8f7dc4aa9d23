/*
 * Reads desktop entry files and turns their Exec lines into argument lists. loadDesktopEntry reads
 * the text and parseDesktopEntry collects the raw keys of the main group, then decodes each by its
 * kind: string, list or boolean. Exec is decoded in two layers, first the general string escapes
 * during parsing and later the quoting and field codes in tokenizeExec, and the order of the two
 * must not change. splitExec and execArguments both build on that tokenizer, so they agree on
 * where words begin and end. Malformed input is reported as an empty optional, not by an
 * exception.
 */
#include "platform/sharing/DesktopEntry.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace glimmora::sharing {
namespace {

// Returns a view into the caller's text without copying. Counting '\r' as space lets files with
// CRLF line ends parse like the rest.
std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The general escapes of string values. Unknown escapes stay as written: Exec values carry
// their own backslash quoting, which is read afterwards.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            // Both characters are kept, so an Exec value with \" still has its backslash when
            // tokenizeExec reads it. A literal dollar sign in a quoted Exec word is written \\$ in
            // the file: it becomes \$ here and $ there.
            default: out += value[i]; out += value[i + 1]; break;
        }
        // Steps over the second character of the pair; the loop's own increment steps over the
        // backslash.
        ++i;
    }
    return out;
}

// A ';'-separated list; "\;" is a semicolon inside an element.
std::vector<std::string> unescapeList(std::string_view value) {
    std::vector<std::string> items;
    std::string current;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            current += ";";
            ++i;
        } else if (value[i] == '\\' && i + 1 < value.size()) {
            // Other escapes are copied as a pair for unescapeValue to decode. Taking both
            // characters at once makes \\; an escaped backslash followed by a real separator.
            current += value[i];
            current += value[i + 1];
            ++i;
        } else if (value[i] == ';') {
            items.push_back(unescapeValue(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last element needs no closing semicolon.
    if (!current.empty()) items.push_back(unescapeValue(current));
    std::erase_if(items, [](const std::string& s) { return s.empty(); });
    return items;
}

// A missing key counts as false, as does every value other than "true" and "1". The std::less<> in
// the map type allows lookup by string_view without building a string.
bool parseBool(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key) {
    const auto it = keys.find(key);
    return it != keys.end() && (it->second == "true" || it->second == "1");
}

// A missing key and an empty value give the same empty string, so callers test for emptiness only.
std::string value(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key) {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string{} : unescapeValue(it->second);
}

std::vector<std::string> list(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key) {
    const auto it = keys.find(key);
    return it == keys.end() ? std::vector<std::string>{} : unescapeList(it->second);
}

// One piece of an Exec word: literal text, or a field code.
struct Piece {
    std::string text;
    // Zero marks literal text; otherwise this is the letter after '%' and text stays empty.
    char code = 0;
    // Kept because execArguments refuses file codes inside double quotes.
    bool quoted = false;
};
using Word = std::vector<Piece>;

// Walks the line once, with quoted and inWord as its state. Empty is returned for a '%' or
// backslash at the end, an unclosed quote, a wrong escape inside quotes, or a line without words.
// viewer "my file" %f gives three words: the text viewer, the quoted text my file, and the code f.
std::optional<std::vector<Word>> tokenizeExec(std::string_view exec) {
    std::vector<Word> words;
    Word word;
    bool inWord = false;
    bool quoted = false;
    const auto addChar = [&](char c) {
        // A new piece starts after a field code or when the quoting changes, so text and codes
        // stay in order. a"b"%f is one word of three pieces: a, quoted b, and the code f.
        if (word.empty() || word.back().code != 0 || word.back().quoted != quoted) word.push_back(Piece{{}, 0, quoted});
        word.back().text += c;
        inWord = true;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Tested before the quote state, so field codes are recognised inside quotes as well and
        // marked as quoted.
        if (c == '%') {
            if (i + 1 == exec.size()) return std::nullopt;
            const char code = exec[++i];
            if (code == '%') {
                addChar('%');
            } else {
                word.push_back(Piece{{}, code, quoted});
                inWord = true;
            }
        } else if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == exec.size()) return std::nullopt;
                const char next = exec[++i];
                // Inside double quotes a backslash may precede only these four characters;
                // anything else makes the whole line invalid. Outside quotes it takes any
                // following character literally.
                if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
                addChar(next);
            } else {
                addChar(c);
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from vector has an unspecified state, so it is cleared before the next word
            // uses it.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;  // "" is an empty word
        } else if (c == '\\') {
            if (i + 1 == exec.size()) return std::nullopt;
            addChar(exec[++i]);
        } else {
            addChar(c);
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    return words;
}

bool isFileCode(char code) { return code == 'f' || code == 'F' || code == 'u' || code == 'U'; }
bool isDeprecatedCode(char code) {
    return code == 'd' || code == 'D' || code == 'n' || code == 'N' || code == 'v' || code == 'm';
}
// A code outside this set makes execArguments reject the entry instead of passing the letter on.
bool isKnownCode(char code) { return isFileCode(code) || isDeprecatedCode(code) || code == 'i' || code == 'c' || code == 'k'; }

}  // namespace

// Keys run from most to least specific, and the caller takes the first that exists.
// sr_RS.UTF-8@latin gives sr_RS@latin, sr_RS, sr@latin and sr.
std::vector<std::string> localeMatchKeys(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::string_view modifier;
    // The modifier is cut off first because it follows the encoding; cutting at the dot first
    // would lose it.
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    std::string_view lang = locale;
    std::string_view country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    // Catches names such as C.UTF-8, which pass the first test and show as C only once the
    // encoding is gone.
    if (lang.empty() || lang == "C" || lang == "POSIX") return {};
    std::vector<std::string> keys;
    const std::string langCountry = std::string(lang) + "_" + std::string(country);
    if (!country.empty() && !modifier.empty()) keys.push_back(langCountry + "@" + std::string(modifier));
    if (!country.empty()) keys.push_back(langCountry);
    if (!modifier.empty()) keys.push_back(std::string(lang) + "@" + std::string(modifier));
    keys.emplace_back(lang);
    return keys;
}

std::string messagesLocaleFromEnvironment() {
    // The order is the precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable
    // set to an empty string is treated as unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(variable);
        if (v != nullptr && *v != '\0') return v;
    }
    return {};
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::filesystem::path& path,
                                              std::string_view locale) {
    // Values are stored raw, since strings and lists are unescaped differently and the kind is
    // known only when a key is asked for. They are copies, so the entry doesn't refer to text
    // after returning.
    std::map<std::string, std::string, std::less<>> keys;
    bool inGroup = false;
    bool sawGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Keys of other groups are skipped, so the Name or Exec of an additional action can't
            // be taken for the application's own.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view val = trim(line.substr(eq + 1));
        if (!key.empty()) keys.emplace(std::string(key), std::string(val));  // the first of a repeated key holds
    }
    // Only the group itself is required here. An entry without Type, Name or Exec is still
    // returned with those fields empty, and the caller has to check them.
    if (!sawGroup) return std::nullopt;

    DesktopEntry entry;
    entry.path = path;
    entry.type = value(keys, "Type");
    entry.name = value(keys, "Name");
    // The plain Name stays unless a localized one matches. With de_AT.UTF-8 and only Name[de]
    // present, de_AT is tried first, then de is used.
    for (const std::string& localeKey : localeMatchKeys(locale)) {
        if (const auto it = keys.find("Name[" + localeKey + "]"); it != keys.end()) {
            entry.name = unescapeValue(it->second);
            break;
        }
    }
    entry.icon = value(keys, "Icon");
    entry.exec = value(keys, "Exec");
    entry.tryExec = value(keys, "TryExec");
    entry.mimeTypes = list(keys, "MimeType");
    entry.onlyShowIn = list(keys, "OnlyShowIn");
    entry.notShowIn = list(keys, "NotShowIn");
    entry.noDisplay = parseBool(keys, "NoDisplay");
    entry.hidden = parseBool(keys, "Hidden");
    entry.terminal = parseBool(keys, "Terminal");
    return entry;
}

std::optional<DesktopEntry> loadDesktopEntry(const std::filesystem::path& path, std::string_view locale) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return parseDesktopEntry(text, path, locale);
}

// Puts field codes back as written instead of expanding them: "a b" %f gives the words a b and %f.
// A doubled %% has already become a single % by then.
std::optional<std::vector<std::string>> splitExec(std::string_view exec) {
    const auto words = tokenizeExec(exec);
    if (!words) return std::nullopt;
    std::vector<std::string> out;
    for (const Word& word : *words) {
        std::string text;
        for (const Piece& piece : word) {
            if (piece.code != 0) {
                text += '%';
                text += piece.code;
            } else {
                text += piece.text;
            }
        }
        out.push_back(std::move(text));
    }
    return out;
}

// Each word becomes one argument, whatever spaces the file name holds: viewer --open %f with
// /tmp/a b.png gives viewer, --open and /tmp/a b.png. Only a word that is a lone field code can
// yield no argument, or two.
std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry, const std::filesystem::path& file) {
    const auto words = tokenizeExec(entry.exec);
    if (!words) return std::nullopt;
    const auto expand = [&](char code) -> std::string {
        switch (code) {
            case 'f': case 'F': return file.string();
            case 'u': case 'U': return fileURL(file);
            case 'c': return entry.name;
            case 'k': return entry.path.string();
            default: return {};  // %i inside a word, and the deprecated codes
        }
    };
    std::vector<std::string> args;
    bool hadFileCode = false;
    for (const Word& word : *words) {
        for (const Piece& piece : word) {
            if (piece.code == 0) continue;
            // Checked for the whole word before any of it is expanded, so an unknown code or a
            // quoted file code fails the call.
            if (!isKnownCode(piece.code)) return std::nullopt;
            if (isFileCode(piece.code)) {
                if (piece.quoted) return std::nullopt;
                hadFileCode = true;
            }
        }
        // A lone code is handled apart because it may have to vanish completely. Within a longer
        // word the same code expands to an empty string and the rest of the word remains.
        if (word.size() == 1 && word.front().code != 0) {
            const char code = word.front().code;
            if (code == 'i') {
                // The one code that makes two arguments, and none at all when the entry has no
                // icon.
                if (!entry.icon.empty()) {
                    args.emplace_back("--icon");
                    args.push_back(entry.icon);
                }
                continue;
            }
            if (isDeprecatedCode(code)) continue;
            if (code == 'k' && entry.path.empty()) continue;
            args.push_back(expand(code));
            continue;
        }
        std::string text;
        for (const Piece& piece : word) text += piece.code != 0 ? expand(piece.code) : piece.text;
        args.push_back(std::move(text));
    }
    // The first argument is the program, so a line that leaves it missing or empty can't be run.
    if (args.empty() || args.front().empty()) return std::nullopt;
    // An Exec line without a file code still gets the file, as its last argument.
    if (!hadFileCode) args.push_back(file.string());
    return args;
}

// Names must match exactly, including case. If no current desktop is known, an entry with
// OnlyShowIn is refused and NotShowIn has no effect.
bool shownOnDesktops(const DesktopEntry& entry, std::string_view currentDesktops) {
    std::vector<std::string_view> current;
    while (!currentDesktops.empty()) {
        const auto colon = currentDesktops.find(':');
        const std::string_view d = currentDesktops.substr(0, colon);
        if (!d.empty()) current.push_back(d);
        currentDesktops = colon == std::string_view::npos ? std::string_view{} : currentDesktops.substr(colon + 1);
    }
    const auto listed = [&](const std::vector<std::string>& names) {
        for (const std::string_view d : current)
            for (const std::string& n : names)
                if (n == d) return true;
        return false;
    };
    if (!entry.onlyShowIn.empty() && !listed(entry.onlyShowIn)) return false;
    // Applies after OnlyShowIn has passed as well, so a desktop named in both lists is refused.
    return !listed(entry.notShowIn);
}

std::string fileURL(const std::filesystem::path& file) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Works on bytes, so a multi-byte character gives one escape per byte. The type must be
    // unsigned, or a high byte would give a negative index into hex.
    for (const unsigned char c : file.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: a space is 0x20, giving the digits 2 and 0 and so %20.
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace glimmora::sharing

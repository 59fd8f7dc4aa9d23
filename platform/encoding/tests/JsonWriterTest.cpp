/*
 * Pins the exact bytes the writer produces, first for single strings and then for a nested value.
 * Where the output is parsed back, the test also shows that an ordinary JSON reader understands
 * the escapes and repairs.
 */
#include "platform/encoding/JsonWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace glimmora::json {
namespace {

std::string literal(std::string_view s) {
    std::string out;
    appendString(out, s);
    return out;
}

TEST(JsonWriterTest, EscapesWhatJsonRequiresAndSlashesAndNothingElse) {
    struct Case {
        std::string text;
        std::string written;
    };
    // The control-character case passes its length because it begins with a zero byte. 0x7f is
    // above the control range the writer escapes and passes unchanged.
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {"/home/ann/a.png", R"("\/home\/ann\/a.png")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases) EXPECT_EQ(literal(c.text), c.written) << c.text;
}

TEST(JsonWriterTest, EachByteThatStartsNoValidSequenceBecomesOneReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The literal is split because a hex escape would otherwise take the following b as another
    // digit.
    EXPECT_EQ(literal("a\xFF" "b"), "\"a" + fffd + "b\"");
    EXPECT_EQ(literal("\xE2\x82"), "\"" + fffd + fffd + "\"");          // truncated: one per byte
    EXPECT_EQ(literal("\xC0\xAF"), "\"" + fffd + fffd + "\"");          // overlong "/"
    EXPECT_EQ(literal("\xED\xA0\x80"), "\"" + fffd + fffd + fffd + "\"");  // a surrogate
    // What is written is valid JSON that reads back as the repaired text.
    EXPECT_EQ(nlohmann::json::parse(literal("x\xFFy")).get<std::string>(), "x" + fffd + "y");
}

TEST(JsonWriterTest, DumpIsCompactAndKeepsTheConventionsInsideEveryValue) {
    // A list of pairs headed by strings becomes an object here, while the two plain strings become
    // an array. The slash inside a key checks that keys are escaped like values.
    const nlohmann::json value = {
        {"items", {{"/a.png", {{"words", {"one/two", "caf\xC3\xA9"}}}}}},
        {"count", 2},
        {"ratio", 0.5},
        {"on", true},
        {"none", nullptr},
    };
    // Members come out sorted by key, not in the order given above. The literal leaves its raw
    // part for the two UTF-8 bytes, since raw strings do not process escapes.
    EXPECT_EQ(dump(value),
              R"({"count":2,"items":{"\/a.png":{"words":["one\/two","caf)" "\xC3\xA9" R"("]}},"none":null,"on":true,"ratio":0.5})");
    EXPECT_EQ(nlohmann::json::parse(dump(value)), value);
    EXPECT_EQ(dump(nlohmann::json::array()), "[]");
    EXPECT_EQ(dump(nlohmann::json::object()), "{}");
}

}  // namespace
}  // namespace glimmora::json

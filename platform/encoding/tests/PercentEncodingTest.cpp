/*
 * Checks both decoders against the encoder: text that is UTF-8 must survive either way, other
 * bytes only through the byte decoder.
 */
#include "platform/encoding/PercentEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmora {
namespace {

TEST(PercentEncoding, EncodesOutsideThePathSetAndDecodesStrictly) {
    EXPECT_EQ(percentEncodePath("/home/x/My Folder"), "/home/x/My%20Folder");
    // Ü is two bytes in UTF-8, so it takes two escapes.
    EXPECT_EQ(percentEncodePath("/a/Überblick#1?%"), "/a/%C3%9Cberblick%231%3F%25");
    EXPECT_EQ(percentEncodePath("/keep/!$&'()*+,-.:;=@_~"), "/keep/!$&'()*+,-.:;=@_~");

    EXPECT_EQ(percentDecode("/home/x/My%20Folder"), "/home/x/My Folder");
    // Lower-case hex digits are accepted although the encoder writes upper case.
    EXPECT_EQ(percentDecode("/a/%c3%9cberblick"), "/a/Überblick");
    // The last two are well-formed escapes whose bytes are not UTF-8, which is why they are absent
    // from the byte decoder's list below.
    for (const char* bad : {"%", "%2", "%zz", "/a%2", "%FF", "%C3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(percentDecode(bad));
    }
    const std::string odd = "/home/x/a b%c/ü";
    EXPECT_EQ(percentDecode(percentEncodePath(odd)), odd);
}

TEST(PercentEncoding, BytesDecodeToBytesWhateverTheyAre) {
    const std::string latin1 = "/home/x/caf\xe9 \xff";
    EXPECT_EQ(percentDecodeBytes(percentEncodePath(latin1)), latin1);
    EXPECT_FALSE(percentDecode(percentEncodePath(latin1)));
    EXPECT_EQ(percentDecodeBytes("/a/%c3%9cberblick"), "/a/Überblick");
    for (const char* bad : {"%", "%2", "%zz", "/a%2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(percentDecodeBytes(bad));
    }
}

}  // namespace
}  // namespace glimmora

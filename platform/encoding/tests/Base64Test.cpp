/*
 * Checks the codec against known texts, by round trips, and with malformed input that has to be
 * refused.
 */
#include "platform/encoding/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmora::base64 {
namespace {

// 259 bytes, one more than a multiple of three, so the encoded text ends in "==". The explicit
// length keeps the zero bytes of the literal.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += std::string("\0\0\xff", 3);
    return bytes;
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    // Lengths 0 to 4 reach every remainder of the division by three.
    for (const std::string& bytes : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("foob"), std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(decode(encode(bytes)), bytes);
    }
    EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(encode("fo"), "Zm8=");
    for (const char* bad : {"Zm8", "Zm=8", "Z===", "Zm9v!mFy", "Zm8=Zm8=", "Zm9v\nYmFy"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode(bad));
    }
}

TEST(Base64, EncodesEveryByteAndRejectsNonCanonicalText) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg==");
    EXPECT_EQ(encode("fo"), "Zm8=");
    EXPECT_EQ(encode("foo"), "Zm9v");
    EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(decode(encode(allBytes())), allBytes());
    // "Zh==" and "Zm9=" have the right shape but carry non-zero bits below the last whole byte.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm=v", "Zm9v!A==", "=Zm9"}) {
        EXPECT_FALSE(decode(bad)) << bad;
    }
}

}  // namespace
}  // namespace glimmora::base64

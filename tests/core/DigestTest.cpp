/*
 * Checks hashing, encryption to number text and the formatting of content listings. Encrypted
 * bytes are written as decimal numbers separated by whitespace, and decryption reads them back.
 * Failures of the cipher give empty text and an error line in the log instead of an exception.
 */
#include "core/Digest.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Key and IV are 16 characters each; the failure test passes a shorter one to make the cipher
// refuse.
const std::string KEY = "0123456789abcdef";
const std::string IV = "fedcba9876543210";

size_t numberCount(const std::string& text) {
    std::istringstream parts(text);
    std::string part;
    size_t count = 0;
    while (parts >> part)
        ++count;
    return count;
}

}  // namespace

TEST(Digest, Sha256HexAppendsUpperCaseDigest) {
    struct Case {
        std::string text;
        std::string before;
        std::string expected;
    };
    const std::string abc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    const std::string empty = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    const Case cases[] = {
        {"abc", "", abc},
        {"abc", "prefix:", "prefix:" + abc},
        {"", "", empty},
    };
    for (const Case& c : cases) {
        std::string out = c.before;
        sha256Hex(c.text, out);
        EXPECT_EQ(c.expected, out) << c.text;
    }
}

TEST(Digest, CipherRoundTripsThroughNumberText) {
    const std::string texts[] = {"", "hello", "exactly 16 chars", std::string("\0\xFF binary", 9)};
    for (const std::string& text : texts) {
        std::string numbers = encryptToNumberText(text, KEY, IV);
        // Padding always adds at least one byte, so a text of exactly 16 characters takes two
        // blocks, 32 numbers, and an empty one still takes 16.
        EXPECT_EQ((text.size() / 16 + 1) * 16, numberCount(numbers)) << text;
        EXPECT_EQ(text, decryptFromNumberText(numbers, KEY, IV)) << text;
    }
}

TEST(Digest, NumbersAreSignedBytesAndReadBackByTheirLowBits) {
    std::string numbers = encryptToNumberText("some text to hide", KEY, IV);
    std::istringstream parts(numbers);
    std::string shifted;
    int value;
    while (parts >> value) {
        EXPECT_GE(value, -128);
        EXPECT_LE(value, 127);
        // -1 and 255 and 511 all name the byte FF.
        shifted += std::to_string((value & 0xFF) + 256) + "  ";
    }
    EXPECT_EQ("some text to hide", decryptFromNumberText(shifted, KEY, IV));
}

TEST(Digest, FailedDecryptGivesEmptyTextAndAnErrorLine) {
    TestSupport::LogCapture capture;
    // Three bytes do not fill a cipher block.
    EXPECT_EQ("", decryptFromNumberText("1 2 3", KEY, IV));
    EXPECT_TRUE(capture.containsText("ERROR, failed to decrypt text"));
    capture.clear();
    EXPECT_EQ("", decryptFromNumberText(encryptToNumberText("abc", KEY, IV), KEY, "short"));
    EXPECT_EQ("", encryptToNumberText("abc", "short", IV));
    // One line for each of the two failures; the inner encryption with the full key and IV
    // succeeds and logs nothing.
    EXPECT_EQ(2u, capture.lines().size());
}

TEST(Digest, ContentHashIsTheCrcLeastSignificantByteFirst) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The CRC-32 of "123456789" is CBF43926, and its bytes appear here in reverse order.
    for (const Case& c : {Case{"abc", "C2412435"}, Case{"123456789", "2639F4CB"}, Case{"", "00000000"}})
        EXPECT_EQ(crc32Hex(c.text), c.expected) << c.text;
}

TEST(Digest, ContentListingWritesShortestFloatsAndWordFlags) {
    std::string listing;
    for (float value : {0.1f, 25.0f, 1e-05f, -3.5f, 123456789.0f})
        appendContentFloat(listing, value);
    appendContentFlag(listing, true);
    appendContentFlag(listing, false);
    // Nothing separates the entries: 0.1, 25, 1e-05, -3.5, 1.23457e+08, then the two words. The
    // last float is cut to six significant digits.
    EXPECT_EQ(listing, "0.1251e-05-3.51.23457e+08truefalse");
}

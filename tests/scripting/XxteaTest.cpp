/*
 * Checks the script cipher in both directions. Enciphered text goes through decrypt(), which hands
 * it to xxtea_decrypt and turns the buffer it returns into a Result, so each test only compares ok
 * and text. Round trips come first, then files that must be refused for their stored length, size
 * or key, and last the null pointers and sizes the functions turn down.
 */
#include "support/EncipherScript.h"

#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace stage::test {
namespace {

// Deciphers; empty optional-like result: ok=false when rejected.
struct Result {
    bool ok;
    std::string text;
};

// The data is taken by value because xxtea_decrypt wants a pointer to writable bytes, and the
// caller's string is used again in later checks.
Result decrypt(std::string data, const std::string& key) {
    // A value no test expects, so the check for 0 on a refusal proves that the call wrote it.
    unsigned int length = 12345;
    unsigned char* out = xxtea_decrypt(reinterpret_cast<unsigned char*>(data.data()),
                                       static_cast<unsigned int>(data.size()),
                                       reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                                       static_cast<unsigned int>(key.size()), &length);
    if (!out) {
        EXPECT_EQ(length, 0u);
        return {false, {}};
    }
    EXPECT_EQ(out[length], 0) << "the text ends with a zero byte";
    Result result{true, std::string(reinterpret_cast<char*>(out), length)};
    // The buffer belongs to the caller and is freed with std::free, after its text has been copied
    // into the result.
    std::free(out);
    return result;
}

TEST(XxteaTest, RoundTripsTextsOfEveryPaddingAndKeysOfAnyLength) {
    // The keys are empty, shorter than 16 bytes, exactly 16 and longer, so both padding and
    // cutting are covered.
    const std::string keys[] = {"", "short", "exactly16bytes!!", "stagescriptkeydefault"};
    for (const std::string& key : keys) {
        for (size_t size = 1; size <= 41; ++size) {
            std::string text;
            for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7 + size) % 26);
            std::string file = encipherScript(text, key);
            // For size 5 this is 4 * (2 + 1) = 12 bytes: two words of text and the length word.
            EXPECT_EQ(file.size(), 4 * ((size + 3) / 4 + 1));
            Result result = decrypt(file, key);
            ASSERT_TRUE(result.ok) << "key '" << key << "' size " << size;
            EXPECT_EQ(result.text, text);
        }
    }
}

// The second key differs only after byte 16 and still works. The last has 15 bytes, so its
// sixteenth is the zero padding and not the letter used for enciphering.
TEST(XxteaTest, OnlyTheFirstSixteenKeyBytesCount) {
    std::string file = encipherScript("return 1", "stagescriptkeydefault");
    EXPECT_TRUE(decrypt(file, "stagescriptkeyde").ok);
    EXPECT_TRUE(decrypt(file, "stagescriptkeydeXXXX").ok);
    EXPECT_FALSE(decrypt(file, "stagescriptkeyd").ok);
}

TEST(XxteaTest, StoredLengthMustFitTheWordCount) {
    // Three words of text (12 bytes) and the length word: n = 4, so 9 <= L <= 12.
    const std::string text = "abcdefghijkl";
    const std::string key = "key";
    struct Case {
        uint32_t stored;
        bool ok;
    };
    // Both ends of the range are tried with the values just outside them. The largest 32-bit
    // number would wrap to a small one if a check added to it.
    const Case cases[] = {{8, false}, {9, true}, {12, true}, {13, false}, {0xFFFFFFFFu, false}, {0, false}};
    for (const Case& c : cases) {
        std::string file = text;
        // Appends the length with its low byte first, then enciphers text and length together, so
        // the file is well formed apart from that number.
        for (int i = 0; i < 4; ++i) file += static_cast<char>((c.stored >> (8 * i)) & 0xFF);
        ASSERT_TRUE(xxtea_encipher_in_place(reinterpret_cast<unsigned char*>(file.data()),
                                            static_cast<unsigned int>(file.size()),
                                            reinterpret_cast<const unsigned char*>(key.data()),
                                            static_cast<unsigned int>(key.size())));
        Result result = decrypt(file, key);
        EXPECT_EQ(result.ok, c.ok) << "stored length " << c.stored;
        if (result.ok) {
            EXPECT_EQ(result.text, text.substr(0, c.stored));
        }
    }
}

TEST(XxteaTest, RejectsShortPlainTruncatedAndWronglyKeyedData) {
    const std::string key = "stagescriptkeydefault";
    // These three inputs hold 0, 3 and 4 bytes, less than the two words the cipher needs.
    EXPECT_FALSE(decrypt("", key).ok);
    EXPECT_FALSE(decrypt("abc", key).ok);
    EXPECT_FALSE(decrypt("abcd", key).ok);
    EXPECT_FALSE(decrypt("return 'a plain script file'\n", key).ok);
    std::string file = encipherScript("return 'some script text'", key);
    // Without its last 4 bytes the file is still whole words, 28 bytes, so only the deciphered
    // length can give it away. Cut by one byte it is 31 and no longer whole words.
    EXPECT_FALSE(decrypt(file.substr(0, file.size() - 4), key).ok);
    EXPECT_FALSE(decrypt(file.substr(0, file.size() - 1), key).ok);
    EXPECT_FALSE(decrypt(file, "another key").ok);
    EXPECT_TRUE(decrypt(file, key).ok);
}

TEST(XxteaTest, NullArgumentsAreRejected) {
    unsigned int length = 7;
    EXPECT_EQ(xxtea_decrypt(nullptr, 8, nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    unsigned char data[8] = {0};
    EXPECT_EQ(xxtea_decrypt(data, 8, nullptr, 0, nullptr), nullptr);
    // Set again to a nonzero value, so that the 0 below must come from xxtea_encrypt.
    length = 7;
    EXPECT_EQ(xxtea_encrypt(nullptr, 8, nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(xxtea_encrypt(data, 8, nullptr, 0, nullptr), nullptr);
    EXPECT_FALSE(xxtea_encipher_in_place(nullptr, 8, nullptr, 0));
}

TEST(XxteaTest, EncipheringNeedsTextAndWholeWords) {
    unsigned int length = 7;
    const unsigned char text[1] = {'x'};
    EXPECT_EQ(xxtea_encrypt(text, 0, nullptr, 0, &length), nullptr) << "one length word is no file";
    EXPECT_EQ(length, 0u);
    unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const unsigned char before[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // 0 and 4 bytes are fewer than two words, while 7 and 10 are not multiples of 4. A refused
    // call must leave the data as it was.
    for (unsigned int bad : {0u, 4u, 7u, 10u}) {
        EXPECT_FALSE(xxtea_encipher_in_place(data, bad, nullptr, 0)) << bad;
        EXPECT_EQ(std::memcmp(data, before, sizeof data), 0);
    }
    // 8 bytes are the smallest size accepted, and a null key of length 0 is allowed here.
    EXPECT_TRUE(xxtea_encipher_in_place(data, 8, nullptr, 0));
    EXPECT_NE(std::memcmp(data, before, 8), 0);
    EXPECT_EQ(std::memcmp(data + 8, before + 8, 4), 0) << "only the given bytes change";
}

}  // namespace
}  // namespace stage::test

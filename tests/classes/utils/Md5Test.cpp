/*
 * Checks the MD5 helpers against known digests in lower-case hex, first on buffers in memory and
 * then on files. The buffer tests hand md5Buf() a raw pointer and a length, while the file test
 * builds its inputs in a temporary folder. In both, an empty string stands for no digest.
 */
#include "classes/utils/src/custom_utils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// The pointer is borrowed from s and is valid only while that string lives; bytes("abc") below
// works because the temporary lasts to the end of the full expression.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(Md5Test, PublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(custom_utils::md5Buf(bytes(c.input), static_cast<unsigned int>(c.input.size())), c.digest)
            << c.input;
}

TEST(Md5Test, EmptyOrNullInputGivesTheEmptyString) {
    // The length is 5 here, so the null pointer itself has to be noticed before a byte is read.
    EXPECT_EQ(custom_utils::md5Buf(nullptr, 5), "");
    EXPECT_EQ(custom_utils::md5Buf(bytes("abc"), 0), "");
}

// Lengths on both sides of the padding's edges (55/56 bytes leave room for the length or
// not, 64 is one block). Bytes i * 7; the digests come from md5sum.
TEST(Md5Test, LengthsAroundTheBlockEdges) {
    std::string input;
    // The cast keeps the low 8 bits: i = 37 gives 259, stored as 3. As 7 is odd, the values repeat
    // only after 256 bytes, so neighbouring 64-byte blocks differ.
    for (int i = 0; i < 1000; ++i) input.push_back(static_cast<char>(i * 7));
    const struct {
        unsigned int length;
        const char* digest;
    } cases[] = {
        {1, "93b885adfe0da089cdf634904fd59f71"},   {55, "8d24280288a696559fd8d5aa1b6d8c6e"},
        {56, "ef2c72b7254c92459e498eddd4ace573"},  {57, "5e319059f1ba9373988437b589fb9f21"},
        {63, "c4c8c6d513f4e1604eb18508a1769364"},  {64, "a2fcb39a253b9b785b1f97518fa37683"},
        {65, "e49fe82d0bb12967a196c85de313e446"},  {119, "1640deea49ebb258ec6ede18d4b2d2d7"},
        {120, "05f879f7b542a7ebf0605adff67d4423"}, {128, "fe942895e9aae953f3e246e5fd00739d"},
        {1000, "de809ff794e91b68f9e91a2b7030bcb0"},
    };
    for (const auto& c : cases) EXPECT_EQ(custom_utils::md5Buf(bytes(input), c.length), c.digest) << c.length;
}

TEST(Md5Test, FileDigestOrTheEmptyStringForMissingEmptyAndFolderPaths) {
    stage::test::TempDir dir;
    ASSERT_TRUE(stage::test::writeFile(dir.file("abc.txt"), "abc"));
    ASSERT_TRUE(stage::test::writeFile(dir.file("empty.bin"), ""));
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    EXPECT_EQ(custom_utils::md5File(dir.file("abc.txt").c_str()), "900150983cd24fb0d6963f7d28e17f72");
    // Zero bytes do have an MD5 digest, but the expected result is the empty string, the same as
    // for a missing file.
    EXPECT_EQ(custom_utils::md5File(dir.file("empty.bin").c_str()), "");
    EXPECT_EQ(custom_utils::md5File(dir.file("missing.bin").c_str()), "");
    EXPECT_EQ(custom_utils::md5File(dir.file("folder").c_str()), "");
    EXPECT_EQ(custom_utils::md5File(nullptr), "");
}

}  // namespace

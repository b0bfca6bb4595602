/*
 * Tests reading single entries out of zip archives with getFileDataFromZip(). The archives are
 * written with minizip, and some are then patched byte by byte so that their headers or contents
 * no longer agree. The fixture's read() wraps the call, frees the buffer and turns the result into
 * a success flag and a string that tests can compare directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/TempDir.h"

namespace stage {
namespace {

// One archive member to write. With deflate false the bytes are stored as they are, so a test can
// find them in the archive file.
struct Entry {
    std::string name;
    std::string bytes;
    bool deflate;
};

// Writes a zip archive with minizip's writer.
bool writeZip(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    // After the first failure the short circuits skip the remaining minizip calls, but the loop
    // still ends normally and the archive is closed.
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        ok = ok && zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       e.deflate ? Z_DEFLATED : 0,
                                       e.deflate ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose() stands on the left of the && so that it runs, and releases the handle, even when
    // an earlier step failed.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Zip headers hold numbers with the lowest byte first: 1500 is 0x5DC and is written as DC 05 00
// 00.
void put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Reads the highest byte first and shifts it up. The cast to unsigned char keeps bytes of 0x80 and
// above from being sign-extended.
uint32_t get32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

class FileUtilsZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtilsLinux::setResourceRoot(dir.path());
        FileUtilsLinux::setWritableFolder(dir.path() + "/w");
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
        FileUtilsLinux::setWritableFolder("");
    }

    // The entry's bytes, or nullopt-like: {false, ""} when the read fails (then size must be 0).
    std::pair<bool, std::string> read(const std::string& zip, const std::string& name) {
        ssize_t size = -1;
        unsigned char* bytes = fu->getFileDataFromZip(zip, name, &size);
        if (!bytes) {
            EXPECT_EQ(size, 0);
            return {false, ""};
        }
        // The length comes from the reported size, because an entry may contain zero bytes.
        std::string out(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        std::free(bytes);
        return {true, out};
    }

    test::TempDir dir;
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsZipTest, ReadsStoredDeflatedAndEmptyEntries) {
    std::string big;
    // 7919 shares no factor with 1000, so each run of 1000 steps yields every value from 0 to 999
    // once. The text comes to 194500 bytes.
    for (int i = 0; i < 50000; ++i)
        big += std::to_string(i * 7919 % 1000) + ",";
    const std::string zip = dir.file("pack.zip");
    ASSERT_TRUE(writeZip(zip, {{"a.txt", "hello", false},
                               {"dir/Big.csv", big, true},
                               {"empty", "", true},
                               {"bin", std::string("\0\1\2", 3), true}}));

    EXPECT_EQ(read(zip, "a.txt"), std::make_pair(true, std::string("hello")));
    EXPECT_EQ(read(zip, "dir/Big.csv"), std::make_pair(true, big));
    EXPECT_EQ(read(zip, "empty"), std::make_pair(true, std::string()));
    EXPECT_EQ(read(zip, "bin"), std::make_pair(true, std::string("\0\1\2", 3)));
}

TEST_F(FileUtilsZipTest, FailsForMissingArchiveEntryOrWrongCase) {
    const std::string zip = dir.file("pack.zip");
    ASSERT_TRUE(writeZip(zip, {{"Dir/File.txt", "x", true}}));
    // The file begins with the letters PK but has no zip directory, so opening it as an archive
    // must fail.
    ASSERT_TRUE(test::writeFile(dir.file("notzip.zip"), "PK this is not an archive"));

    // Entry names are matched with their exact case.
    EXPECT_FALSE(read(zip, "dir/file.txt").first);
    EXPECT_FALSE(read(zip, "missing").first);
    EXPECT_FALSE(read(dir.file("none.zip"), "Dir/File.txt").first);
    EXPECT_FALSE(read(dir.file("notzip.zip"), "Dir/File.txt").first);
    EXPECT_FALSE(read("", "Dir/File.txt").first);
    // The archive path is used as given, not searched for.
    EXPECT_FALSE(read("pack.zip", "Dir/File.txt").first);
    EXPECT_TRUE(read(zip, "Dir/File.txt").first);
}

// Changes the uncompressed size an archive declares for its first entry, in both the
// local and the central header.
std::string withDeclaredSize(std::string bytes, uint32_t size) {
    // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central one. The
    // string is taken by value, so the caller's archive can be patched again with another size.
    const size_t local = bytes.find("PK\3\4");
    const size_t central = bytes.find("PK\1\2");
    put32(bytes, local + 22, size);
    put32(bytes, central + 24, size);
    return bytes;
}

TEST_F(FileUtilsZipTest, EntryShorterThanDeclaredIsRefused) {
    const std::string zip = dir.file("pack.zip");
    ASSERT_TRUE(writeZip(zip, {{"a.txt", std::string(1000, 'z'), true}}));
    const std::string bytes = test::readFile(zip);
    // Confirms that the offset really holds the size, 1000, before the patched archives rely on
    // it.
    ASSERT_EQ(get32(bytes, bytes.find("PK\1\2") + 24), 1000u);

    // The entry still unpacks to 1000 bytes, 500 fewer than the header now claims.
    ASSERT_TRUE(test::writeFile(dir.file("short.zip"), withDeclaredSize(bytes, 1500)));
    EXPECT_FALSE(read(dir.file("short.zip"), "a.txt").first);
    // A header claiming gigabytes does not get gigabytes allocated, and fails the same way.
    ASSERT_TRUE(test::writeFile(dir.file("huge.zip"), withDeclaredSize(bytes, 0xF0000000u)));
    EXPECT_FALSE(read(dir.file("huge.zip"), "a.txt").first);
}

TEST_F(FileUtilsZipTest, CorruptedBytesAreRefused) {
    const std::string zip = dir.file("pack.zip");
    // Stored without compression, so the text can be found and changed in the archive file.
    ASSERT_TRUE(writeZip(zip, {{"a.txt", "stored bytes here", false}}));
    std::string bytes = test::readFile(zip);
    const size_t at = bytes.find("stored bytes");
    ASSERT_NE(at, std::string::npos);
    // The length stays the same, so only the entry's checksum can reveal the change.
    bytes[at] = 'S';
    ASSERT_TRUE(test::writeFile(dir.file("bad.zip"), bytes));
    EXPECT_FALSE(read(dir.file("bad.zip"), "a.txt").first);
}

}  // namespace
}  // namespace stage

/*
 * Tests ZipUtils on zlib, gzip and SCZ data that the helpers build in memory with zlib, then cut,
 * corrupt or mislabel where a test needs bad input. Each test compares the inflated text, the
 * returned length or status, and in failure cases often the logged message. The fixture sends log
 * lines to one global string, which starts empty for each test and builds up until something
 * clears it. Inflated buffers come back through an out pointer and the test releases them with
 * std::free; after a failure that pointer must be null.
 */
#include "stage/foundation/ZipUtils.h"

#include "stage/foundation/Log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace stage {
namespace {

using Bytes = std::vector<unsigned char>;

// captureLog receives nothing but the line, so the text has to be collected in a global. Lines are
// appended, so a search covers everything logged since the last clear.
std::string g_logged;
void captureLog(const char* line) { g_logged += line; }

// Deflates with a zlib (windowBits 15) or gzip (windowBits 31) wrapper.
Bytes deflateWith(const std::string& text, int windowBits, int level = Z_DEFAULT_COMPRESSION) {
    // Zeroing the struct leaves the allocator fields null, which tells zlib to use its default
    // allocator. deflateInit2 reads them.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound comes after deflateInit2 because the bound depends on the level and wrapper
    // chosen there. The buffer must hold the whole result, since the single deflate call below
    // returns Z_STREAM_END only if everything fits.
    Bytes out(deflateBound(&s, text.size()) + 32);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
Bytes zlibData(const std::string& text) { return deflateWith(text, 15); }
Bytes gzipData(const std::string& text) { return deflateWith(text, 31); }

// Text that compresses well but not trivially.
std::string sampleText(size_t size) {
    std::string s;
    s.reserve(size);
    // The fixed seed gives the same text on every run, so compressed sizes and failures can be
    // reproduced.
    unsigned int x = 12345;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += "line " + std::to_string((x >> 16) % 100) + " of the sample\n";
    }
    // The last line added may overshoot, and callers rely on the exact size.
    s.resize(size);
    return s;
}

// Builds the 16 header bytes: a signature whose last byte selects the variant, type and version in
// two bytes each, four zero bytes, and the length in four. Numbers go high byte first, so a length
// of 5000 (0x1388) ends in 0x13, 0x88.
Bytes sczHeader(unsigned char last, unsigned type, unsigned version, uint32_t length) {
    return {0x43, 0x43, 0x5A, last,
            static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type),
            static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
            0, 0, 0, 0,
            static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
}

// A claimed length of UINT32_MAX stands for the real text length, so that one value cannot itself
// be written to a header here. Changing last alters the signature only; the payload stays ordinary
// zlib data.
Bytes sczFile(const std::string& text, unsigned version = 2, unsigned type = 0,
              uint32_t claimed = UINT32_MAX, unsigned char last = 0x21) {
    Bytes out = sczHeader(last, type, version, claimed == UINT32_MAX ? uint32_t(text.size()) : claimed);
    Bytes z = zlibData(text);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

// Taking the length explicitly keeps zero bytes in the data. n must not be negative, since the
// cast would turn -1 into a huge size.
std::string asString(const unsigned char* p, ssize_t n) {
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

class ZipUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_logged.clear();
        setLogForwarder(captureLog);
    }
    // GoogleTest runs this even after a failed ASSERT, so captureLog does not stay installed for
    // later tests.
    void TearDown() override { setLogForwarder(nullptr); }

    // inflateMemoryWithHint (length form); returns the text, or nullopt-like "<fail>".
    std::string inflate(const Bytes& in, ssize_t hint = 256 * 1024) {
        // The pointer starts as a non-null dummy, so the null check below passes only if the call
        // really writes null on failure.
        unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
        ssize_t n = ZipUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &out, hint);
        // A valid stream of no bytes also returns 0, so this helper cannot tell it from a failure.
        if (n == 0) {
            EXPECT_EQ(out, nullptr);
            return "<fail>";
        }
        std::string s = asString(out, n);
        std::free(out);
        return s;
    }
};

TEST_F(ZipUtilsTest, InflatesZlibAndGzip) {
    const std::string text = sampleText(5000);
    EXPECT_EQ(inflate(zlibData(text)), text);
    EXPECT_EQ(inflate(gzipData(text)), text);

    unsigned char* out = nullptr;
    Bytes z = zlibData("hello");
    ssize_t n = ZipUtils::inflateMemory(z.data(), static_cast<ssize_t>(z.size()), &out);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(asString(out, n), "hello");
    std::free(out);
}

TEST_F(ZipUtilsTest, GrowsFromAnyHint) {
    const std::string text = sampleText(600 * 1024);  // beyond the default 256 KiB
    const ssize_t exact = static_cast<ssize_t>(text.size());
    // The hint may affect buffer sizes but not the result. 0 and -7 are no usable sizes, exact - 1
    // is one byte short, exact leaves no spare room, and 1 << 40 is far more than the data needs.
    for (ssize_t hint : {ssize_t(0), ssize_t(-7), ssize_t(1), ssize_t(100), exact - 1, exact, exact + 1,
                         ssize_t(256 * 1024), ssize_t(1) << 40}) {
        EXPECT_EQ(inflate(zlibData(text), hint), text) << "hint " << hint;
        EXPECT_EQ(inflate(gzipData(text), hint), text) << "hint " << hint;
    }
}

TEST_F(ZipUtilsTest, HighlyCompressedDataInflatesFully) {
    // Deflate shrinks data by at most about 1032 to 1, so 4 MiB comes to roughly 4 KB. Starting
    // from hint 0, the output has to grow far beyond the input size.
    const std::string zeros(4 * 1024 * 1024, '\0');
    Bytes z = deflateWith(zeros, 15, 9);
    EXPECT_LT(z.size(), 8000u);
    EXPECT_EQ(inflate(z, 0), zeros);
}

TEST_F(ZipUtilsTest, LimitStopsInflationAtItsCeiling) {
    const std::string text = sampleText(300 * 1024);  // past the default first buffer
    const ssize_t size = static_cast<ssize_t>(text.size());
    for (const Bytes& data : {zlibData(text), gzipData(text)}) {
        // The limit is inclusive: output of exactly limit bytes passes, while size - 1 below must
        // fail and leave no partial buffer.
        for (ssize_t limit : {size, size + 1}) {
            unsigned char* out = nullptr;
            const ssize_t n = ZipUtils::inflateMemoryWithLimit(data.data(), static_cast<ssize_t>(data.size()), &out, limit);
            EXPECT_EQ(asString(out, n), text) << "limit " << limit;
            std::free(out);
        }
        unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
        EXPECT_EQ(ZipUtils::inflateMemoryWithLimit(data.data(), static_cast<ssize_t>(data.size()), &out, size - 1), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(g_logged.find("passes its limit"), std::string::npos);
    }
}

TEST_F(ZipUtilsTest, StatusFormReportsLengthAndErrors) {
    const std::string text = sampleText(3000);
    Bytes z = zlibData(text);
    unsigned char* out = nullptr;
    ssize_t len = -1;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(z.data(), static_cast<ssize_t>(z.size()), &out, &len, 16), Z_OK);
    EXPECT_EQ(len, static_cast<ssize_t>(text.size()));
    EXPECT_EQ(asString(out, len), text);
    std::free(out);

    // When input runs out, zlib's own inflate reports Z_BUF_ERROR; callers of this form get
    // Z_DATA_ERROR instead, with pointer and length reset.
    Bytes cut(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(cut.data(), static_cast<ssize_t>(cut.size()), &out, &len, 16),
              Z_DATA_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0);

    // A zlib header read as a 16-bit number must be a multiple of 31. "no" is 0x6E6F, or 28271,
    // which leaves 30.
    Bytes garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(garbage.data(), 8, &out, &len, 16), Z_DATA_ERROR);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsTest, TruncatedStreamsFailInsteadOfGrowingForever) {
    const std::string text = sampleText(20000);
    for (const Bytes& full : {zlibData(text), gzipData(text)}) {
        // The cuts fall in the header, the body and the trailer. Without its last 4 bytes a zlib
        // stream lacks its checksum and a gzip stream its length field, so the text may be
        // complete and the call must still fail.
        for (size_t keep : {size_t(1), size_t(2), size_t(5), size_t(10), full.size() / 2, full.size() - 4,
                            full.size() - 1}) {
            Bytes cut(full.begin(), full.begin() + static_cast<long>(keep));
            g_logged.clear();
            EXPECT_EQ(inflate(cut, 0), "<fail>") << "kept " << keep << " of " << full.size();
            EXPECT_NE(g_logged.find("ZipUtils: inflate failed"), std::string::npos) << g_logged;
        }
    }
}

TEST_F(ZipUtilsTest, TruncatedStreamNamesTheCause) {
    Bytes z = zlibData(sampleText(20000));
    z.resize(z.size() / 2);
    inflate(z);
    EXPECT_NE(g_logged.find("data is truncated"), std::string::npos) << g_logged;
}

TEST_F(ZipUtilsTest, CorruptDataFails) {
    const std::string text = sampleText(20000);
    Bytes z = zlibData(text);
    Bytes badHeader = z;
    // At the default level the header is 0x789C, or 30876 = 31 * 996; flipping the bit makes it
    // 30877.
    badHeader[1] ^= 0x01;  // header checksum no longer holds
    EXPECT_EQ(inflate(badHeader), "<fail>");

    Bytes badChecksum = z;
    // Only the trailing Adler-32 is changed, so the text itself decodes and the checksum
    // comparison has to catch it.
    badChecksum.back() ^= 0xFF;
    EXPECT_EQ(inflate(badChecksum), "<fail>");

    Bytes g = gzipData(text);
    Bytes badCrc = g;
    // The gzip trailer is 4 CRC bytes and then 4 length bytes, so size - 6 is the third CRC byte.
    badCrc[badCrc.size() - 6] ^= 0xFF;  // the CRC-32 before the length
    EXPECT_EQ(inflate(badCrc), "<fail>");

    Bytes flipped = z;
    for (size_t i = 10; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    EXPECT_EQ(inflate(flipped), "<fail>");
}

TEST_F(ZipUtilsTest, EmptyOrMissingInputFails) {
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
    Bytes one = {0x78};
    EXPECT_EQ(ZipUtils::inflateMemory(one.data(), 0, &out), 0);
    EXPECT_EQ(ZipUtils::inflateMemory(one.data(), -1, &out), 0);
    EXPECT_EQ(ZipUtils::inflateMemory(one.data(), 1, &out), 0);
    EXPECT_EQ(out, nullptr);
}

// A valid stream of empty text returns 0 with a null pointer, the same as a failure in this form,
// so there is nothing to free.
TEST_F(ZipUtilsTest, AnEmptyStreamGivesNoBuffer) {
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    Bytes z = zlibData("");
    EXPECT_EQ(ZipUtils::inflateMemory(z.data(), static_cast<ssize_t>(z.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
}

// The stream marks its own end, so the input size may be larger than the stream.
TEST_F(ZipUtilsTest, BytesAfterTheStreamAreIgnored) {
    Bytes z = zlibData("payload");
    z.insert(z.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(inflate(z), "payload");
}

TEST_F(ZipUtilsTest, RecognisesGzipAndSCZHeaders) {
    const Bytes gz = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz.data(), 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz.data(), 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    const Bytes notGz = {0x1F, 0x8C};
    EXPECT_FALSE(ZipUtils::isGZipBuffer(notGz.data(), 2));

    const Bytes plain = sczHeader(0x21, 0, 0, 0);
    // The signature check accepts this variant, although inflateSCZBuffer refuses it in
    // RejectsBadSCZBuffers.
    const Bytes enciphered = sczHeader(0x70, 0, 0, 0);
    const Bytes other = sczHeader(0x22, 0, 0, 0);
    EXPECT_TRUE(ZipUtils::isSCZBuffer(plain.data(), 16));
    EXPECT_TRUE(ZipUtils::isSCZBuffer(enciphered.data(), 16));
    EXPECT_FALSE(ZipUtils::isSCZBuffer(plain.data(), 15));
    EXPECT_FALSE(ZipUtils::isSCZBuffer(other.data(), 16));
    EXPECT_FALSE(ZipUtils::isSCZBuffer(nullptr, 16));
}

TEST_F(ZipUtilsTest, InflatesSCZVersionsZeroToTwo) {
    // 70000 is 0x11170, so the length field needs three of its bytes.
    const std::string text = sampleText(70000);
    for (unsigned version : {0u, 1u, 2u}) {
        Bytes f = sczFile(text, version);
        unsigned char* out = nullptr;
        int n = ZipUtils::inflateSCZBuffer(f.data(), static_cast<ssize_t>(f.size()), &out);
        ASSERT_EQ(n, static_cast<int>(text.size())) << version;
        EXPECT_EQ(asString(out, n), text);
        std::free(out);
    }
}

TEST_F(ZipUtilsTest, RejectsBadSCZBuffers) {
    const std::string text = sampleText(4000);
    Bytes truncated = sczFile(text);
    truncated.resize(truncated.size() - 10);
    Bytes corrupt = sczFile(text);
    // Starting at 20 leaves the 16-byte SCZ header and the 2-byte zlib header intact, so the
    // damage is met only while inflating.
    for (size_t i = 20; i < corrupt.size(); i += 5) corrupt[i] ^= 0x33;
    Bytes fifteen = sczFile(text);
    fifteen.resize(15);
    Bytes headerOnly = sczHeader(0x21, 0, 0, 10);

    // Every case must return -1, which SCZ keeps apart from the 0 for empty content. The logged
    // fragment shows that the intended check refused the data. The impossible length is 0xFFFFFFF0
    // because sczFile treats UINT32_MAX as a request for the real length.
    const struct {
        const char* name;
        Bytes data;
        const char* logged;
    } cases[] = {
        {"version 3", sczFile(text, 3), "version 3"},
        {"type 1", sczFile(text, 0, 1), "compression type 1"},
        {"15 bytes", fifteen, "too short"},
        {"header only", headerOnly, "uncompress"},
        {"other signature", sczFile(text, 0, 0, UINT32_MAX, 0x22), "not an SCZ"},
        {"truncated payload", truncated, "uncompress"},
        {"corrupt payload", corrupt, "uncompress"},
        {"header claims too little", sczFile(text, 2, 0, 100), "uncompress"},
        {"header claims the impossible", sczFile(text, 2, 0, 0xFFFFFFF0u), "impossible"},
        {"enciphered", sczFile(text, 0, 0, UINT32_MAX, 0x70), "enciphered"},
        {"enciphered version 1", sczFile(text, 1, 0, UINT32_MAX, 0x70), "enciphered"},
    };
    for (const auto& c : cases) {
        g_logged.clear();
        unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
        EXPECT_EQ(ZipUtils::inflateSCZBuffer(c.data.data(), static_cast<ssize_t>(c.data.size()), &out), -1)
            << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_NE(g_logged.find(c.logged), std::string::npos) << c.name << ": " << g_logged;
    }
}

// The header length works as an upper bound: 5000 claimed for 1000 real bytes is accepted, while
// RejectsBadSCZBuffers shows that claiming 100 for 4000 is not.
TEST_F(ZipUtilsTest, SCZReturnsTheRealLengthWhenTheHeaderClaimsMore) {
    const std::string text = sampleText(1000);
    Bytes f = sczFile(text, 2, 0, 5000);
    unsigned char* out = nullptr;
    int n = ZipUtils::inflateSCZBuffer(f.data(), static_cast<ssize_t>(f.size()), &out);
    ASSERT_EQ(n, 1000);
    EXPECT_EQ(asString(out, n), text);
    std::free(out);
}

TEST_F(ZipUtilsTest, SCZOfNothingGivesNoBuffer) {
    Bytes f = sczFile("", 0);
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    EXPECT_EQ(ZipUtils::inflateSCZBuffer(f.data(), static_cast<ssize_t>(f.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace stage

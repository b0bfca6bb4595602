// Damaged and crafted packed files: each is a good file with one field changed, placed so
// that it ends where an unreadable page begins. Every one is refused with a log line,
// leaves no root, and reads nothing past the file's end.
#include "stage/editor/data/CsbLoader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "CsbTestSupport.h"
#include "GuardedFile.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace stage::test {
namespace {

using editor::CsbLoader;

// Records of everyNodeForm() in pre-order (see CsbTestSupport.h).
constexpr size_t kRoot = 0, kTitle = 4, kChild = 6, kNamedByKind = 8, kItems = 9, kLeaf = 10;

// Loads one damaged file and checks the three marks of a refusal: a false result, no root and a
// log text holding the phrase. The phrase ties the refusal to the check its case aims at; without
// it a case would still pass when some other check stopped the file first. The capture is made
// before the load, so that the loader's message falls inside it.
void refuse(const std::string& bytes, const std::string& phrase, const std::string& what) {
    const GuardedFile file(bytes);
    CsbLogCapture log;
    CsbLoader loader;
    EXPECT_FALSE(loader.ReadCsbBinBuff(file.data(), file.size())) << what;
    EXPECT_EQ(loader.GetRootNode(), nullptr) << what;
    EXPECT_NE(CsbLogCapture::all().find(phrase), std::string::npos) << what << ": " << CsbLogCapture::all();
}

// One edit to a laid-out body, made before finishCsb turns it into a file, so the same edit serves
// the plain and the compressed run. The text in "what" labels a failing case and, through
// seedName, also names its fuzz seed, so it has to be unique in the table.
struct BodyCase {
    const char* what;
    std::function<void(CsbBody&)> change;
    const char* phrase;
};

// The last text of the string area loses its NUL.
void unterminateLastText(CsbBody& body) {
    // Steps back over the NULs at the end and stops at the string area's start. If the area ends
    // "ab", NUL, NUL, then "end" lies just after the b and both NULs become x. One NUL left behind
    // would still end the text, and the case would test nothing.
    size_t end = body.bytes.size();
    while (end > body.stringsAt && body.bytes[end - 1] == '\0') --end;
    for (size_t i = end; i < body.bytes.size(); ++i) body.bytes[i] = 'x';
}

// The numbers here belong to everyNodeForm(). It has two kinds, so 2 is the first bad object
// index, and 5 + 1 attributes, so 6 is the first bad attribute index. An attribute takes 8 bytes:
// attributesAt + 3 * 8 is the letter of "title", and 4 * 8 + 4 is the name offset of "count". A
// change to that tree means going through these edits again.
const BodyCase kBodyCases[] = {
    {"attribute area after the node area", [](CsbBody& b) { b.attributesAt = b.nodesAt + 4; }, "do not lie in order"},
    {"node area after the string area", [](CsbBody& b) { b.nodesAt = b.stringsAt + 4; }, "do not lie in order"},
    {"string area past the body", [](CsbBody& b) { b.stringsAt = uint32_t(b.bytes.size() + 1); }, "do not lie in order"},
    {"misaligned node area", [](CsbBody& b) { b.nodesAt += 2; }, "not aligned"},
    {"empty node area", [](CsbBody& b) { b.stringsAt = b.nodesAt; }, "no root record"},
    {"object index past the kinds",
     [](CsbBody& b) { b.setU16(b.record(kChild) + csb::kObjectIndexField, 2); }, "names object kind 2 of 2"},
    {"attribute index past the attribute area",
     [](CsbBody& b) { b.setU16(b.record(kTitle) + csb::kAttributeIndexField, 6); }, "outside the attribute area"},
    {"kind's attributes past the attribute area",
     [](CsbBody& b) { b.setU32(b.objectRecord(0) + csb::kObjectFirstAttributeField, 0xfffffff8u); },
     "outside the attribute area"},
    {"type letter below N", [](CsbBody& b) { b.setU8(b.attributesAt + 3 * 8, 'M'); }, "type letter 0x4d"},
    {"type letter above T", [](CsbBody& b) { b.setU8(b.attributesAt + 3 * 8, 'U'); }, "type letter 0x55"},
    {"leaf kind above 6", [](CsbBody& b) { b.setU8(b.record(kLeaf) + csb::kChildCountField, 7); }, "value kind 7"},
    {"value at the string area's end",
     [](CsbBody& b) {
         // Text offsets count from the start of the string area, so its length is the smallest
         // offset outside it. An area of 100 bytes has offsets 0 to 99, and this case would store
         // 100.
         b.setU32(b.record(kTitle) + csb::kValueOffsetField, uint32_t(b.bytes.size() - b.stringsAt));
     },
     "lies outside the string area"},
    {"value far outside", [](CsbBody& b) { b.setU32(b.record(kRoot) + csb::kValueOffsetField, 0xffffffffu); },
     "lies outside the string area"},
    {"leaf name outside", [](CsbBody& b) { b.setU32(b.record(kLeaf) + csb::kChildrenOffsetField, 0x7fffffffu); },
     "lies outside the string area"},
    {"kind name outside", [](CsbBody& b) { b.setU32(b.objectRecord(1) + csb::kObjectNameField, 0x10000u); },
     "lies outside the string area"},
    {"attribute name outside", [](CsbBody& b) { b.setU32(b.attributesAt + 4 * 8 + 4, 0x10000u); },
     "lies outside the string area"},
    {"text without its NUL", unterminateLastText, "has no NUL inside the string area"},
    {"child run not on a record",
     [](CsbBody& b) { b.setU32(b.record(kChild) + csb::kChildrenOffsetField, b.u32(b.record(kChild) + 12) + 4); },
     "not on a record"},
    {"child run on its parent's record",
     [](CsbBody& b) { b.setU32(b.record(kItems) + csb::kChildrenOffsetField, b.record(kItems) - b.nodesAt); },
     "not after its own"},
    {"child run before its parent",
     [](CsbBody& b) { b.setU32(b.record(kChild) + csb::kChildrenOffsetField, 0); }, "not after its own"},
    {"child run past the node area", [](CsbBody& b) { b.setU8(b.record(kItems) + csb::kChildCountField, 255); },
     "past the"},
    {"record claimed by two parents",
     [](CsbBody& b) {
         // Siblings lie side by side, so the run of "child" starts after "items" as well. The
         // borrowed offset therefore passes the "not after its own" check, and the double claim is
         // what remains to refuse.
         b.setU32(b.record(kItems) + csb::kChildrenOffsetField, b.u32(b.record(kChild) + csb::kChildrenOffsetField));
     },
     "claimed by two parents"},
    {"childless node given a child that another node claims",
     [](CsbBody& b) {
         // Both edits are needed: the offset of a node without children is not looked at, so the
         // count has to become 1 before the borrowed run matters.
         b.setU8(b.record(kNamedByKind) + csb::kChildCountField, 1);
         b.setU32(b.record(kNamedByKind) + csb::kChildrenOffsetField,
                  b.u32(b.record(kItems) + csb::kChildrenOffsetField));
     },
     "claimed by two parents"},
};

// The parameter is true for the compressed form. There the damage sits inside an intact stream, so
// the same phrases show that the inflated bytes go through the same checks as a plain body.
class CsbLoaderRefusal : public ::testing::TestWithParam<bool> {};

TEST_P(CsbLoaderRefusal, EachDamagedBodyIsRefused) {
    for (const BodyCase& c : kBodyCases) {
        // Laid out afresh for each case, since the edits change the body itself and would
        // otherwise pile up from one case to the next.
        CsbBody body;
        ASSERT_TRUE(layOutCsb(everyNodeForm(), body));
        c.change(body);
        refuse(finishCsb(body, GetParam()), c.phrase, c.what);
    }
}

// 87 is the longest length that must be refused, one byte below the header's 88. The empty file
// checks that nothing is read before the length is known.
TEST_P(CsbLoaderRefusal, FilesShorterThanTheHeaderAreRefused) {
    const std::string good = writeCsb(everyNodeForm(), GetParam());
    for (size_t length : {size_t(0), size_t(1), size_t(87)})
        refuse(good.substr(0, length), "shorter than its 88-byte header", std::to_string(length) + " bytes");
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CsbLoaderRefusal, ::testing::Bool(), csbFormName);

// Unlike a BodyCase, this edits the finished file. That is the way to make the header's sizes
// disagree with the stream, which finishCsb has already written out.
struct FileCase {
    const char* what;
    std::function<void(std::string&)> change;
    const char* phrase;
};

// A function and not a table, because the edits depend on the sizes in the given file. That file
// must be a compressed one, and the edits fit only copies of it. The sizes are captured by value,
// so the cases stay usable after the call returns.
std::vector<FileCase> compressedFileCases(const std::string& good) {
    const uint32_t stored = csbHeaderU32(good, csb::kStoredSizeField);
    const uint32_t inflated = csbHeaderU32(good, csb::kInflatedSizeField);
    // The first two cases reach the same state from either side: the header asks for one more byte
    // than the file holds, once by raising the field and once by dropping a byte. The check sum
    // case flips bits with a nonzero mask, so the last byte is sure to change.
    return {
        {"stored size past the file", [stored](std::string& f) { setCsbHeaderU32(f, csb::kStoredSizeField, stored + 1); },
         "exceeds"},
        {"file cut inside the stream", [](std::string& f) { f.resize(f.size() - 1); }, "exceeds"},
        {"declared size above what inflates",
         [inflated](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, inflated + 4); }, "does not inflate"},
        {"declared size below what inflates",
         [inflated](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, inflated - 4); }, "does not inflate"},
        {"damaged check sum", [](std::string& f) { f.back() = char(f.back() ^ 0x55); }, "does not inflate"},
        {"stored size short of the stream",
         [stored](std::string& f) { setCsbHeaderU32(f, csb::kStoredSizeField, stored - 3); }, "does not inflate"},
        // Refused before any allocation: no stream of that size could reach it.
        {"declared size out of reach",
         [stored](std::string& f) {
             // The first size beyond the limit. The product is taken in 64 bits so that it cannot
             // wrap on the way; the sum still has to fit the 32-bit header field, or the case
             // would store a smaller size.
             setCsbHeaderU32(f, csb::kInflatedSizeField, uint32_t(uint64_t(stored) * CsbLoader::kMaxInflateRatio + 1));
         },
         "no compressed body"},
        {"declared size of 4 GiB", [](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, 0xffffffffu); },
         "no compressed body"},
    };
}

TEST(CsbLoaderRefusalTest, CompressedBodiesMustInflateToExactlyTheDeclaredSize) {
    const std::string good = writeCsb(everyNodeForm(), true);
    for (const FileCase& c : compressedFileCases(good)) {
        // A fresh copy for each case, because every edit works from sizes read out of the
        // undamaged file.
        std::string file = good;
        c.change(file);
        refuse(file, c.phrase, c.what);
    }
}

// Makes a file name from a case's text: letters and digits stay, spaces become dashes and the rest
// is dropped, so "kind's attributes" gives "kinds-attributes". Two texts that differ only in
// dropped characters would share one seed file and upset the count at the end of the seed test.
std::string seedName(const char* what) {
    std::string name;
    for (const char* c = what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == ' ') name += *c == ' ' ? '-' : *c;
    return name;
}

// The fuzz target's seeds: made here with STAGE_WRITE_FUZZ_SEEDS set, and checked here to
// be what their names claim: "good-" files map, "bad-" files are refused.
TEST(CsbLoaderRefusalTest, FuzzSeedsMapAsTheyClaim) {
    // Found relative to the fixtures directory. If the corpus directory does not exist, the
    // directory_iterator below throws and the test fails.
    const std::string corpus = std::string(fixturesDir()) + "/../../fuzz/corpus/csb_loader/";
    // Writing comes before checking, so a run that makes the seeds also checks them. Old files are
    // not deleted: after a case is renamed its former seed stays and is counted until it is
    // removed by hand.
    if (std::getenv("STAGE_WRITE_FUZZ_SEEDS") != nullptr) {
        std::string document;
        ASSERT_TRUE(packJson(R"({"name": "hero", "bones": [{"name": "a", "x": 1.5, "on": true}, {"name": "b",
            "parent": "a", "skin": {"kX": -0.5, "colour": null}}], "order": ["a", "b", 3]})",
                             false, document));
        ASSERT_TRUE(writeFile(corpus + "good-document.csb", document));
        ASSERT_TRUE(packJson(R"([{"movement": "walk", "frames": [0, 4, 8], "loop": false}])", true, document));
        ASSERT_TRUE(writeFile(corpus + "good-compressed-document.csb", document));
        ASSERT_TRUE(writeFile(corpus + "good-every-node-form.csb", writeCsb(everyNodeForm(), false)));
        ASSERT_TRUE(writeFile(corpus + "good-every-node-form-compressed.csb", writeCsb(everyNodeForm(), true)));
        ASSERT_TRUE(writeFile(corpus + "bad-shorter-than-the-header.csb", writeCsb(everyNodeForm(), false).substr(0, 87)));
        for (const BodyCase& c : kBodyCases) {
            CsbBody body;
            ASSERT_TRUE(layOutCsb(everyNodeForm(), body));
            c.change(body);
            ASSERT_TRUE(writeFile(corpus + "bad-" + seedName(c.what) + ".csb", finishCsb(body, false)));
        }
        const std::string good = writeCsb(everyNodeForm(), true);
        // The "bad-compressed-" prefix keeps these names apart from the body cases, and still
        // starts with the "bad-" that the check looks for.
        for (const FileCase& c : compressedFileCases(good)) {
            std::string file = good;
            c.change(file);
            ASSERT_TRUE(writeFile(corpus + "bad-compressed-" + seedName(c.what) + ".csb", file));
        }
    }
    int good = 0, bad = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        std::string bytes = readFile(entry.path().string());
        // Each seed needs its own loader: one that has already mapped a file answers true to later
        // calls, which would make bad seeds look mapped.
        CsbLoader loader;
        const bool mapped = loader.ReadCsbBinBuff(bytes.empty() ? nullptr : &bytes[0], bytes.size());
        if (name.rfind("good-", 0) == 0) {
            EXPECT_TRUE(mapped) << name;
            ++good;
        } else if (name.rfind("bad-", 0) == 0) {
            EXPECT_FALSE(mapped) << name;
            ++bad;
        }
    }
    // The counts catch seeds that are missing, which the loop alone would not notice. Files with
    // neither prefix are left out of both.
    EXPECT_EQ(good, 4);
    // One short file, 23 body cases and 8 compressed-file cases make 32. A case added to either
    // table fails here until its seed has been written.
    EXPECT_EQ(bad, int(1 + std::size(kBodyCases) + compressedFileCases(writeCsb(everyNodeForm(), true)).size()));
}

}  // namespace
}  // namespace stage::test

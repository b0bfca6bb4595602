// Damaged and crafted packed files: each is a good file with one field changed, placed so
// that it ends where an unreadable page begins. Every one is refused with a log line,
// leaves no root, and reads nothing past the file's end.
#include "stage/editor/data/CsbLoader.h"

#include <gtest/gtest.h>

#include <functional>

#include "CsbTestSupport.h"
#include "GuardedFile.h"

namespace stage::test {
namespace {

using editor::CsbLoader;

// Records of everyNodeForm() in pre-order (see CsbTestSupport.h).
constexpr size_t kRoot = 0, kTitle = 4, kChild = 6, kNamedByKind = 8, kItems = 9, kLeaf = 10;

void refuse(const std::string& bytes, const std::string& phrase, const std::string& what) {
    const GuardedFile file(bytes);
    CsbLogCapture log;
    CsbLoader loader;
    EXPECT_FALSE(loader.ReadCsbBinBuff(file.data(), file.size())) << what;
    EXPECT_EQ(loader.GetRootNode(), nullptr) << what;
    EXPECT_NE(CsbLogCapture::all().find(phrase), std::string::npos) << what << ": " << CsbLogCapture::all();
}

struct BodyCase {
    const char* what;
    std::function<void(CsbBody&)> change;
    const char* phrase;
};

// The last text of the string area loses its NUL.
void unterminateLastText(CsbBody& body) {
    size_t end = body.bytes.size();
    while (end > body.stringsAt && body.bytes[end - 1] == '\0') --end;
    for (size_t i = end; i < body.bytes.size(); ++i) body.bytes[i] = 'x';
}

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
         b.setU32(b.record(kItems) + csb::kChildrenOffsetField, b.u32(b.record(kChild) + csb::kChildrenOffsetField));
     },
     "claimed by two parents"},
    {"childless node given a child that another node claims",
     [](CsbBody& b) {
         b.setU8(b.record(kNamedByKind) + csb::kChildCountField, 1);
         b.setU32(b.record(kNamedByKind) + csb::kChildrenOffsetField,
                  b.u32(b.record(kItems) + csb::kChildrenOffsetField));
     },
     "claimed by two parents"},
};

class CsbLoaderRefusal : public ::testing::TestWithParam<bool> {};

TEST_P(CsbLoaderRefusal, EachDamagedBodyIsRefused) {
    for (const BodyCase& c : kBodyCases) {
        CsbBody body;
        ASSERT_TRUE(layOutCsb(everyNodeForm(), body));
        c.change(body);
        refuse(finishCsb(body, GetParam()), c.phrase, c.what);
    }
}

TEST_P(CsbLoaderRefusal, FilesShorterThanTheHeaderAreRefused) {
    const std::string good = writeCsb(everyNodeForm(), GetParam());
    for (size_t length : {size_t(0), size_t(1), size_t(87)})
        refuse(good.substr(0, length), "shorter than its 88-byte header", std::to_string(length) + " bytes");
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CsbLoaderRefusal, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "compressed" : "plain";
                         });

TEST(CsbLoaderRefusalTest, CompressedBodiesMustInflateToExactlyTheDeclaredSize) {
    const std::string good = writeCsb(everyNodeForm(), true);
    const uint32_t stored = csbHeaderU32(good, csb::kStoredSizeField);
    const uint32_t inflated = csbHeaderU32(good, csb::kInflatedSizeField);
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        const char* phrase;
    };
    const Case cases[] = {
        {"stored size past the file", [&](std::string& f) { setCsbHeaderU32(f, csb::kStoredSizeField, stored + 1); },
         "exceeds"},
        {"file cut inside the stream", [&](std::string& f) { f.resize(f.size() - 1); }, "exceeds"},
        {"declared size above what inflates",
         [&](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, inflated + 4); }, "does not inflate"},
        {"declared size below what inflates",
         [&](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, inflated - 4); }, "does not inflate"},
        {"damaged check sum", [&](std::string& f) { f.back() = char(f.back() ^ 0x55); }, "does not inflate"},
        {"stored size short of the stream",
         [&](std::string& f) { setCsbHeaderU32(f, csb::kStoredSizeField, stored - 3); }, "does not inflate"},
        // Refused before any allocation: no stream of that size could reach it.
        {"declared size out of reach",
         [&](std::string& f) {
             setCsbHeaderU32(f, csb::kInflatedSizeField, uint32_t(uint64_t(stored) * CsbLoader::kMaxInflateRatio + 1));
         },
         "no compressed body"},
        {"declared size of 4 GiB", [&](std::string& f) { setCsbHeaderU32(f, csb::kInflatedSizeField, 0xffffffffu); },
         "no compressed body"},
    };
    for (const Case& c : cases) {
        std::string file = good;
        c.change(file);
        refuse(file, c.phrase, c.what);
    }
}

}  // namespace
}  // namespace stage::test

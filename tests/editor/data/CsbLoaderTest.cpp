/*
 * Checks what CsbLoader gives back for packed files it should accept, and how it behaves when
 * called again or not called at all. Most tests build a small tree, write it to bytes, map them
 * with ReadCsbBinBuff and read the nodes from GetRootNode downwards, handing the loader to the
 * node calls that need the body. A plain body is read where it lies and may be written to, so the
 * bytes must be writable and must outlive the reads. Tests on the parameterised fixture run once
 * for a plain file and once for a compressed one.
 */
#include "stage/editor/data/CsbLoader.h"

#include <gtest/gtest.h>

#include "CsbTestSupport.h"
#include "GuardedFile.h"

namespace stage::test {
namespace {

using editor::CsbLoader;
using editor::stExpCsbNode;

// The parameter is passed to writeCsb as its compressed flag, so !GetParam() in the tests below
// stands for a body read in place.
class CsbLoaderForms : public ::testing::TestWithParam<bool> {};

TEST_P(CsbLoaderForms, EveryNodeFormReadsBackAsWritten) {
    // The guarded bytes have to be writable, since reading the leaf "s" empties its "null" text,
    // and in the plain form that text lies in this file.
    const GuardedFile file(writeCsb(everyNodeForm(), GetParam()));
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
    // Later reads give the same answers, the "null" string included.
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
}

TEST_P(CsbLoaderForms, PlainBodiesAreReadInPlaceAndCompressedOnesFromTheLoadersBuffer) {
    const GuardedFile file(writeCsb(everyNodeForm(), GetParam()));
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
    EXPECT_EQ(file.contains(loader.GetRootNode()), !GetParam());
}

TEST_P(CsbLoaderForms, AStringNullIsEmptyFromTheFirstReadWhileANumberKeepsTheText) {
    CsbTree tree;
    tree.kinds = {{"K", {{'S', "s"}, {'T', "t"}}, 0}};
    // Two attributes with the same text but different letters. The string is read first, so the
    // number's answer also shows that emptying one text leaves the other alone.
    tree.root = CsbNode::object(0, "", {CsbNode::attribute(0, 0, "null"), CsbNode::attribute(0, 1, "null")});
    std::string bytes = writeCsb(tree, GetParam());
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&bytes[0], bytes.size()));
    stExpCsbNode* children = loader.GetRootNode()->GetChildArray(&loader);
    // Read twice, because the first read changes the body and the second meets the changed text.
    // Both have to give the same answer.
    EXPECT_STREQ(children[0].GetValue(&loader), "");
    EXPECT_STREQ(children[0].GetValue(&loader), "");
    EXPECT_STREQ(children[1].GetValue(&loader), "null");
    EXPECT_STREQ(children[1].GetValue(&loader), "null");
    // The rule writes into the body: in place, that is the caller's buffer.
    const char* value = children[0].GetValue(&loader);
    EXPECT_EQ(value >= bytes.data() && value < bytes.data() + bytes.size(), !GetParam());
}

TEST_P(CsbLoaderForms, TheFirstCharacterOfABooleansTextDecides) {
    struct Case {
        const char* text;
        int kind;
    };
    // Kind 1 is false and 2 is true, and only a leading '0' gives false. So "0.5" is false, the
    // word "false" is true because it starts with an f, and an empty text is true because its
    // first character is the NUL.
    const Case cases[] = {{"0", 1}, {"0.5", 1}, {"1", 2}, {"true", 2}, {"false", 2}, {"", 2}};
    for (const Case& c : cases) {
        CsbTree tree;
        tree.kinds = {{"K", {{'O', "o"}, {'P', "p"}}, 0}};
        // The declared form does not settle the answer: the 'O' attribute with "1" reads as 2, and
        // the leaf of kind 2 with "0" reads as 1. All four children must agree for each text.
        tree.root = CsbNode::array("", {CsbNode::attribute(0, 0, c.text), CsbNode::attribute(0, 1, c.text),
                                        CsbNode::leaf(1, "l1", c.text), CsbNode::leaf(2, "l2", c.text)});
        std::string bytes = writeCsb(tree, GetParam());
        CsbLoader loader;
        ASSERT_TRUE(loader.ReadCsbBinBuff(&bytes[0], bytes.size()));
        stExpCsbNode* children = loader.GetRootNode()->GetChildArray(&loader);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(children[i].GetType(&loader), c.kind) << '"' << c.text << "\" child " << i;
    }
}

TEST_P(CsbLoaderForms, ANodeHoldsUpTo255Children) {
    CsbTree tree;
    tree.kinds = {{"K", {{'T', "v"}}, 0}};
    std::vector<CsbNode> children;
    // Each text is its own index, so reading "254" from the last child shows that the whole run
    // was laid out in order.
    for (int i = 0; i < 255; ++i) children.push_back(CsbNode::attribute(0, 0, std::to_string(i)));
    tree.root = CsbNode::array("many", children);
    std::string bytes = writeCsb(tree, GetParam());
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&bytes[0], bytes.size()));
    ASSERT_EQ(loader.GetRootNode()->GetChildNum(), 255);
    EXPECT_STREQ(loader.GetRootNode()->GetChildArray(&loader)[254].GetValue(&loader), "254");

    // The count is kept in one byte, where 256 would wrap to 0 and lose all the children. The
    // writer therefore has to report an error.
    children.push_back(CsbNode::attribute(0, 0, "255"));
    tree.root = CsbNode::array("too many", children);
    CsbBody body;
    std::string error;
    EXPECT_FALSE(layOutCsb(tree, body, &error));
    EXPECT_NE(error.find("256 children"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CsbLoaderForms, ::testing::Bool(), csbFormName);

TEST(CsbLoaderTest, ALeafHasNoChildrenWhateverItsKindByteSays) {
    CsbTree tree;
    // In a leaf the child count byte holds the kind instead. Taken as a count, it would send a
    // walk into five records that are not this leaf's children. Kind 4 is also the number an array
    // reports, yet the leaf stays childless.
    tree.root = CsbNode::array("", {CsbNode::leaf(5, "name", "text"), CsbNode::leaf(4, "list", "")});
    std::string bytes = writeCsb(tree, false);
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&bytes[0], bytes.size()));
    stExpCsbNode* leaves = loader.GetRootNode()->GetChildArray(&loader);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(leaves[i].GetChildNum(), 0);
        EXPECT_EQ(leaves[i].GetChildArray(&loader), nullptr);
    }
    EXPECT_EQ(leaves[0].GetType(&loader), 5);
    EXPECT_EQ(leaves[1].GetType(&loader), 4);
    EXPECT_STREQ(leaves[1].GetName(&loader), "list");
    EXPECT_EQ(leaves[1].childCount, 4);  // the byte itself is kept
}

TEST(CsbLoaderTest, TheChildrenOffsetOfANodeWithoutChildrenIsNotChecked) {
    CsbBody body;
    ASSERT_TRUE(layOutCsb(everyNodeForm(), body));
    // With a count of 0 nothing follows the offset, so even a value far outside the file is
    // accepted. Once the count is 1 the offset matters, as a refusal case shows.
    body.setU32(body.record(8) + csb::kChildrenOffsetField, 0xfffffff0u);  // the childless object
    const GuardedFile file(finishCsb(body, false));
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
}

TEST(CsbLoaderTest, MappingTwiceKeepsTheFirstMapping) {
    std::string first = writeCsb(everyNodeForm(), false);
    CsbTree other;
    other.root = CsbNode::array("other");
    std::string second = writeCsb(other, false);
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&first[0], first.size()));
    stExpCsbNode* root = loader.GetRootNode();
    // True here does not mean that these bytes were mapped: the second file is ignored and the
    // first root stays. Code that reads several files needs a loader for each.
    EXPECT_TRUE(loader.ReadCsbBinBuff(&second[0], second.size()));
    EXPECT_EQ(loader.GetRootNode(), root);
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
}

TEST(CsbLoaderTest, ALoaderThatRefusedAFileMapsTheNextOne) {
    std::string good = writeCsb(everyNodeForm(), true);
    // 40 bytes is less than the header. Such a refusal must not count as a mapping, or the good
    // file after it would be ignored.
    std::string cut = good.substr(0, 40);
    CsbLoader loader;
    EXPECT_FALSE(loader.ReadCsbBinBuff(&cut[0], cut.size()));
    EXPECT_EQ(loader.GetRootNode(), nullptr);
    ASSERT_TRUE(loader.ReadCsbBinBuff(&good[0], good.size()));
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
}

TEST(CsbLoaderTest, ABufferThatLeavesTheBodyMisalignedIsReadFromACopy) {
    const std::string bytes = writeCsb(everyNodeForm(), false);
    std::string shifted = " " + bytes;
    char* start = &shifted[1];
    // One leading byte moves the file off a 4-byte boundary, as from 0x1000 to 0x1001. If that
    // happens to land on a boundary, two bytes are used. The header's 88 bytes are a multiple of
    // 4, so the body is off by the same amount as the file.
    if (reinterpret_cast<uintptr_t>(start) % 4 == 0) {
        shifted = "  " + bytes;
        start = &shifted[2];
    }
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(start, bytes.size()));
    // Read in place, the root would be misaligned like the buffer, so an aligned root shows that a
    // copy was made.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loader.GetRootNode()) % alignof(stExpCsbNode), 0u);
    EXPECT_EQ(walkCsb(loader), everyNodeFormSeen());
}

// The refusal tests rest on this: a read one byte past a guarded file's end faults.
TEST(CsbLoaderDeathTest, AGuardedFileFaultsOneBytePastItsEnd) {
    const GuardedFile file(writeCsb(everyNodeForm(), false));
    // The last byte is read first to show that the file itself is readable, which leaves the byte
    // after it as the cause of the fault. volatile keeps the compiler from dropping a read whose
    // result is unused.
    volatile char last = file.data()[file.size() - 1];
    (void)last;
    EXPECT_DEATH(
        {
            volatile char past = file.data()[file.size()];
            (void)past;
        },
        "");
}

TEST(CsbLoaderTest, AnEmptyLoaderHasNoRoot) {
    CsbLoader loader;
    EXPECT_EQ(loader.GetRootNode(), nullptr);
}

}  // namespace
}  // namespace stage::test

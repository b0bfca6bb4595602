/*
 * Checks how SBReader turns .sbi bytes into a Node tree and refuses input it cannot decode. The
 * primitive tests hand a reader a few bytes and check values, leftover bytes and the failure flag.
 * The document tests go through the fixture's read(), either with patched copies of one
 * hand-written 32-byte document or with documents assembled by SbiWriter; a refused document shows
 * as a null node, usually with a log line that SbiLogCapture collects. An accepted root carries an
 * SBAnimationManager as its user object, from which sequences, base values and callbacks are
 * checked. Node loaders live in a library singleton shared by the tests.
 */
#include "SbiTestSupport.h"
#include "stage/builder/NodeLoader.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace stage::test {
namespace {

using builder::SBAnimationManager;
using builder::SBReader;
using W = SbiWriter;

// Takes ints so that callers can list plain numbers, characters and int variables together. With a
// list of unsigned char, a loop variable such as the one in the cut-header test would be a
// narrowing error.
std::vector<unsigned char> bytesOf(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

// Bits are taken from the lowest up: n zeros, a one, then n more bits, together giving a code of
// at least 1. Unsigned values are the code minus 1, so 0x14 has two zeros, then 1 0 1, code 5,
// value 4. Signed values halve the code, negative for even codes: 0x28 gives code 10, hence -5,
// and 0x06 gives code 3, hence 1.
struct IntCase {
    std::vector<unsigned char> bytes;
    bool isSigned;
    int expected;
};

TEST(SBReaderPrimitives, IntegersDecodeAsTheFormatExamples) {
    const IntCase cases[] = {
        {bytesOf({0x01}), false, 0}, {bytesOf({0x14}), false, 4},  {bytesOf({0x0C}), false, 5},
        {bytesOf({0xC0, 0x14}), false, 100}, {bytesOf({0x01}), true, 0}, {bytesOf({0x02}), true, -1},
        {bytesOf({0x06}), true, 1},  {bytesOf({0x28}), true, -5},
    };
    for (const IntCase& c : cases) {
        SBReader reader;
        reader.beginReading(sbiData(c.bytes));
        EXPECT_EQ(reader.readInt(c.isSigned), c.expected) << "first byte " << int(c.bytes[0]);
        EXPECT_FALSE(reader.hasFailed());
        // A code that ends inside a byte still uses up that whole byte, so nothing is left even
        // after 0x01, which needs a single bit.
        EXPECT_EQ(reader.bytesLeft(), 0);
    }
}

TEST(SBReaderPrimitives, WriterEncodingsReadBack) {
    // The values sit around powers of two, where the code grows by a bit. The largest one has the
    // signed code 2 * 2147483646 + 1 = 4294967293, which still fits in 32 bits.
    const int values[] = {0, 1, 2, 3, 7, 8, 127, 128, 255, 256, 65535, 1 << 20, 2147483646};
    for (int v : values) {
        SbiBytes out;
        out.uint(static_cast<uint32_t>(v));
        out.sint(v);
        out.sint(-v);
        out.real(static_cast<float>(v) + 0.25f);
        out.byte(0xAB);
        SBReader reader;
        reader.beginReading(sbiData(out.bytes));
        EXPECT_EQ(reader.readInt(false), v);
        EXPECT_EQ(reader.readInt(true), v);
        EXPECT_EQ(reader.readInt(true), -v);
        // Both sides go through the same float arithmetic, so exact comparison holds even for
        // 2147483646, where adding 0.25 is lost to rounding.
        EXPECT_EQ(reader.readFloat(), static_cast<float>(v) + 0.25f);
        // Each integer ends at a byte boundary, so the byte after them is read whole.
        EXPECT_EQ(reader.readByte(), 0xAB) << v;
        EXPECT_FALSE(reader.hasFailed());
    }
}

TEST(SBReaderPrimitives, FloatTagsAndRawTags) {
    SbiBytes out;
    // Tags 0 to 3 stand for 0, 1, -1 and 0.5 and have no further bytes. Tag 4 is followed by a
    // signed integer, here 0x28 for -5. The two raw values after them use different tags, 7 and 5,
    // and both must decode as a plain float.
    out.append(bytesOf({0, 1, 2, 3, 4, 0x28}));
    out.rawReal(2.75f, 7);
    out.rawReal(-3.5f, 5);
    SBReader reader;
    reader.beginReading(sbiData(out.bytes));
    const float expected[] = {0.0f, 1.0f, -1.0f, 0.5f, -5.0f, 2.75f, -3.5f};
    for (float e : expected) EXPECT_EQ(reader.readFloat(), e);
    EXPECT_EQ(reader.bytesLeft(), 0);
    EXPECT_FALSE(reader.hasFailed());
}

TEST(SBReaderPrimitives, ReadsPastTheEndFailOnceWithoutReadingOutside) {
    SbiLogCapture log;
    SBReader reader;
    reader.beginReading(sbiData(bytesOf({0x00})));  // zero bits without an end
    EXPECT_EQ(reader.readInt(false), 0);
    EXPECT_TRUE(reader.hasFailed());
    // Failure sticks: after the first bad read the later ones return zero or an empty string and
    // add no log line, which is why the count below is one and not three.
    EXPECT_EQ(reader.readFloat(), 0.0f);
    EXPECT_EQ(reader.readUTF8(), "");
    EXPECT_EQ(log.lines().size(), 1u);

    SBReader text;
    // The length is two bytes, high byte first, and claims 5 characters where only 2 follow. The
    // result is empty, not the partial "ab".
    text.beginReading(sbiData(bytesOf({0x00, 0x05, 'a', 'b'})));
    EXPECT_EQ(text.readUTF8(), "");
    EXPECT_TRUE(text.hasFailed());
}

TEST(SBReaderPrimitives, PathHelpers) {
    EXPECT_EQ(SBReader::lastPathComponent("a/b/c.plist"), "c.plist");
    EXPECT_EQ(SBReader::lastPathComponent("c.plist"), "c.plist");
    EXPECT_EQ(SBReader::deletePathExtension("dir/x.sb"), "dir/x");
    // The cut is made at a dot even when it belongs to a directory, so the file name is lost here.
    // A change to this helper that respects slashes would alter this result.
    EXPECT_EQ(SBReader::deletePathExtension("a.b/c"), "a");
    EXPECT_EQ(SBReader::deletePathExtension("plain"), "plain");
    EXPECT_TRUE(SBReader::endsWith("scene.sbi", ".sbi"));
    EXPECT_FALSE(SBReader::endsWith("scene.SBI", ".sbi"));
    // The text is shorter than the suffix, so the helper has to compare lengths before it looks
    // back from the end.
    EXPECT_FALSE(SBReader::endsWith("bi", ".sbi"));
}

TEST(SBReaderPrimitives, PositionAndSizeConversions) {
    using PT = SBReader::PositionType;
    // 50 percent of 101 is 50.5, and the fraction is dropped.
    EXPECT_EQ(builder::getAbsolutePosition({50, 0}, PT::PERCENT, Size(101, 10), "").x, 50.0f);
    EXPECT_EQ(builder::getAbsolutePosition({0, 30}, PT::RELATIVE_TOP_LEFT, Size(10, 100), "").y, 70.0f);
    // Measured from the top right corner, both axes are subtracted from the container: 10 - 5 = 5
    // and 100 - 6 = 94.
    EXPECT_EQ(builder::getAbsolutePosition({5, 6}, PT::RELATIVE_TOP_RIGHT, Size(10, 100), ""), Vec2(5, 94));
    // An unknown position type gives the origin, whereas an unknown size type, tested below with
    // 6, logs a line and returns the size as it was given.
    EXPECT_EQ(builder::getAbsolutePosition({5, 6}, static_cast<PT>(9), Size(10, 100), ""), Vec2(0, 0));
    // Type 2 subtracts from the container, giving 100 - 10 and 50 - 20. Type 3 in the next check
    // takes only the width as a percentage and leaves the height of 7 alone.
    EXPECT_TRUE(builder::getAbsoluteSize(10, 20, 2, Size(100, 50)).equals(Size(90, 30)));
    EXPECT_TRUE(builder::getAbsoluteSize(50, 7, 3, Size(101, 50)).equals(Size(50, 7)));
    SbiLogCapture log;
    EXPECT_TRUE(builder::getAbsoluteSize(3, 4, 6, Size(100, 50)).equals(Size(3, 4)));
    EXPECT_NE(log.all().find("Unknown SB type."), std::string::npos);
}

// The 32-byte document: a plain node whose tag is 7.
const std::vector<unsigned char> kTaggedNode = bytesOf({
    0x69, 0x62, 0x63, 0x63, 0x0C, 0x00, 0x06,          // header, two strings
    0x00, 0x06, 'S', 'T', 'N', 'o', 'd', 'e', 0x00, 0x03, 't', 'a', 'g',
    0x01, 0x02,                                        // no sequences, autoplay -1
    0x01, 0x01, 0x01, 0x02, 0x01,                      // STNode, no member, no timelines, 1 + 0 properties
    0x1C, 0x02, 0x00, 0x78,                            // Integer "tag" = 7
    0x01});                                            // no children

using SBReaderDocument = SbiTest;

// The property bytes trace as follows: 0x1C is code 7, so type 6; 0x02 is code 2, so string index
// 1, "tag"; 0x00 is the platform byte; 0x78 is code 15, so signed 7. Other tests patch this
// document by byte position (4 version, 15 and 16 length of "tag", 21 autoplay, 22 class name, 27
// property type), so a change in its layout has to be carried over to them.
TEST_F(SBReaderDocument, TheTaggedNodeExampleDecodes) {
    ASSERT_EQ(kTaggedNode.size(), 32u);
    Node* node = read(kTaggedNode);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), 7);
    auto* manager = dynamic_cast<SBAnimationManager*>(node->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);
    EXPECT_EQ(manager->getSequences().size(), 0);
    EXPECT_EQ(manager->getRootNode(), node);
    EXPECT_FALSE(reader->isJSControlled());
}

// What a script can make: a copy of no reader, a reader without a library, and reads
// without document bytes.
TEST(SBReaderNulls, NullParentNullLibraryAndNoBytes) {
    // The cast selects the constructor that takes another reader. Given null, it must still create
    // an animation manager of its own, while the library stays null and the root path empty.
    SBReader* plain = new SBReader(static_cast<SBReader*>(nullptr));
    EXPECT_NE(plain->getAnimationManager(), nullptr);
    EXPECT_EQ(plain->getNodeLoaderLibrary(), nullptr);
    EXPECT_EQ(plain->getSBRootPath(), "");
    EXPECT_EQ(plain->readUTF8(), "");
    EXPECT_FALSE(plain->readSoundKeyframesForSeq(nullptr));
    EXPECT_FALSE(plain->readCallbackKeyframesForSeq(nullptr));
    auto* sequence = new builder::SBSequence();
    EXPECT_FALSE(plain->readCallbackKeyframesForSeq(sequence));
    // Without document bytes the read reports false and must not leave a half-made channel on the
    // sequence.
    EXPECT_EQ(sequence->getCallbackChannel(), nullptr);
    sequence->release();
    plain->release();

    SBReader* bare = new SBReader(static_cast<builder::NodeLoaderLibrary*>(nullptr), nullptr, nullptr, nullptr);
    EXPECT_EQ(bare->getNodeLoaderLibrary(), nullptr);
    SbiLogCapture log;
    // The bytes are a valid document, so the null result comes from the absent library, without
    // which no class name can be matched to a loader.
    EXPECT_EQ(bare->readNodeGraphFromData(sbiData(kTaggedNode), nullptr, Size(10, 10)), nullptr);
    bare->release();
}

TEST(SBAnimationManagerNulls, NullNodesAreRefusedAndAScriptRootIsHeld) {
    auto* manager = new SBAnimationManager();
    manager->setBaseValue(stage::Value(1), nullptr, "opacity");
    Node* node = Node::create();
    manager->setObject(node, nullptr, "displayFrame");
    EXPECT_EQ(manager->getNodeSequences(nullptr), nullptr);
    EXPECT_EQ(manager->getObject(nullptr, "displayFrame"), nullptr);
    EXPECT_EQ(manager->actionForSoundChannel(nullptr), nullptr);
    EXPECT_EQ(manager->actionForCallbackChannel(nullptr), nullptr);

    // Counts are compared with this starting value, so the test does not depend on how many
    // references the node already has.
    unsigned before = node->getReferenceCount();
    manager->holdRootNode(node);
    EXPECT_EQ(manager->getRootNode(), node);
    EXPECT_EQ(node->getReferenceCount(), before + 1);
    // Holding null lets go of the previous root. The node is then held again so that the manager's
    // destruction, through its last release, can be seen to give the reference back too.
    manager->holdRootNode(nullptr);
    EXPECT_EQ(node->getReferenceCount(), before);
    manager->holdRootNode(node);
    manager->release();
    EXPECT_EQ(node->getReferenceCount(), before);
}

TEST_F(SBReaderDocument, HeaderVersionAndMagic) {
    std::vector<unsigned char> old = kTaggedNode;
    // 0x14 decodes to 4, where the document normally has 0x0C for version 5.
    old[4] = 0x14;
    {
        SbiLogCapture log;
        EXPECT_EQ(read(old), nullptr);
        EXPECT_NE(log.all().find("WARNING! Incompatible sbi file version (file: 4 reader: 5)"), std::string::npos);
    }
    std::vector<unsigned char> magic = kTaggedNode;
    magic[0] = 0x68;
    // This capture starts after the first has gone out of scope, so the version warning is not in
    // it. Wrong magic bytes and empty input are refused silently, unlike a wrong version.
    SbiLogCapture log;
    EXPECT_EQ(read(magic), nullptr);
    EXPECT_EQ(read(std::vector<unsigned char>{}), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// A document cut off after one byte of its version, whatever the byte, is logged as the
// cut it is: never as a version read from too few bytes.
TEST_F(SBReaderDocument, AHeaderCutAfterItsVersionByteIsACut) {
    for (int byte = 0; byte < 256; ++byte) {
        SbiLogCapture log;
        // Even 0x0C, the matching version, is refused here, and 0x01, a complete code for version
        // 0, brings no version warning. The reader needs the byte after the version before it
        // judges the version, and with five bytes present that read fails at offset 5.
        EXPECT_EQ(read(bytesOf({0x69, 0x62, 0x63, 0x63, byte})), nullptr) << byte;
        ASSERT_EQ(log.lines().size(), 1u) << byte;
        EXPECT_NE(log.lines()[0].find("SBReader: read past the end of the data at byte 5; the document is not loaded"),
                  std::string::npos)
            << byte << ": " << log.lines()[0];
    }
    // With the byte after the version there, a whole header of another version.
    SbiLogCapture log;
    EXPECT_EQ(read(bytesOf({0x69, 0x62, 0x63, 0x63, 0x01, 0x00})), nullptr);
    EXPECT_EQ(log.all().find("read past the end"), std::string::npos);
    EXPECT_NE(log.all().find("WARNING! Incompatible sbi file version (file: 0 reader: 5)"), std::string::npos);
}

TEST_F(SBReaderDocument, AutoplayIdIsKeptButNotRun) {
    std::vector<unsigned char> doc = kTaggedNode;
    // As a signed integer 0x06 is code 3, so 1. The document has no sequences, so this id names
    // none of them, and loading must succeed all the same.
    doc[21] = 0x06;  // autoplay sequence 1
    Node* node = read(doc);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<SBAnimationManager*>(node->getUserObject())->getAutoPlaySequenceId(), 1);
}

TEST_F(SBReaderDocument, BaseNodePropertiesLandOnTheirSetters) {
    W w;
    // Each entry is type, name, platform and value. The order counts: "rotation" comes before
    // "rotationX" and "rotationY", so the final angles are 11 and 12 and not 30.
    w.root.properties = {
        {0, "position", 0, W::position(10, 20, 1)},
        {2, "anchorPoint", 0, W::point(0.5f, 0.25f)},
        {1, "contentSize", 0, W::size(50, 10, 1)},
        {4, "scale", 0, W::scale(2, 3)},
        {27, "skew", 0, W::point(4, 5)},
        {5, "rotation", 0, W::real(30)},
        {5, "rotationX", 0, W::real(11)},
        {5, "rotationY", 0, W::real(12)},
        {6, "tag", 0, W::integer(-42)},
        {9, "visible", 0, W::check(false)},
        {9, "ignoreAnchorPointForPosition", 0, W::check(true)},
    };
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), Vec2(10, 80));  // top-left against the 200 x 100 container
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.25f));
    // Size type 1 is a percentage on both axes: 50 percent of 200 and 10 percent of 100.
    EXPECT_TRUE(node->getContentSize().equals(Size(100, 10)));
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 3.0f);
    EXPECT_EQ(node->getSkewX(), 4.0f);
    EXPECT_EQ(node->getSkewY(), 5.0f);
    EXPECT_EQ(node->getRotationSkewX(), 11.0f);
    EXPECT_EQ(node->getRotationSkewY(), 12.0f);
    EXPECT_EQ(node->getTag(), -42);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
}

TEST_F(SBReaderDocument, ChildrenNestInFileOrderAndUseTheParentAsContainer) {
    W w;
    w.root.properties = {{1, "contentSize", 0, W::size(40, 30)}};
    W::Node a;
    a.properties = {{0, "position", 0, W::position(1, 1, 2)}, {6, "tag", 0, W::integer(1)}};
    W::Node b;
    b.className = "STLayer";
    b.properties = {{6, "tag", 0, W::integer(2)}};
    // The child has to be added before the parent is put into the root's list below, because that
    // list takes a copy.
    a.children.push_back(b);
    w.root.children = {a, W::Node{}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildren().size(), 2);
    Node* first = node->getChildren().at(0);
    EXPECT_EQ(first->getTag(), 1);
    // Position type 2 counts from the top right of the parent's 40 x 30, so (1, 1) becomes (39,
    // 29). The parent's size must therefore be applied before its children are read.
    EXPECT_EQ(first->getPosition(), Vec2(39, 29));
    ASSERT_EQ(first->getChildren().size(), 1);
    EXPECT_EQ(first->getChildren().at(0)->getTag(), 2);
    // Only the document root carries the manager; clean-up cleared the others.
    EXPECT_NE(node->getUserObject(), nullptr);
    EXPECT_EQ(first->getUserObject(), nullptr);
}

TEST_F(SBReaderDocument, PlatformTwoIsReadButNotApplied) {
    W w;
    w.root.properties = {{6, "tag", 2, W::integer(9)}, {5, "rotation", 0, W::real(15)}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    // The tag stays at its default, yet the rotation after it arrives intact: the skipped
    // property's value still has to be consumed, or the next property would start at the wrong
    // byte.
    EXPECT_EQ(node->getTag(), Node::INVALID_TAG);
    EXPECT_EQ(node->getRotation(), 15.0f);
}

TEST_F(SBReaderDocument, CustomPropertySetTwiceKeepsTheLaterValue) {
    W w;
    w.root.properties = {{6, "level", 0, W::integer(3)}, {7, "level", 0, W::real(2.5f)},
                         {24, "name", 0, W::text("hero")}};
    ASSERT_NE(read(w), nullptr);
    // Custom properties are found on the library's shared loader for the class and not on the
    // node. The second "level" replaces both the value and its type, so two entries remain out of
    // three.
    ValueMap& custom = builder::NodeLoaderLibrary::getInstance()->getNodeLoader("STNode")->getCustomProperties();
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom["level"].getType(), Value::Type::FLOAT);
    EXPECT_EQ(custom["level"].asFloat(), 2.5f);
    EXPECT_EQ(custom["name"].asString(), "hero");
}

TEST_F(SBReaderDocument, SequencesAndScriptCallbacks) {
    W w;
    w.jsControlled = true;
    w.root.controllerName = "Ctl";
    // A sequence lists duration, name, id, chained id, callbacks and sounds. The first chains to
    // id 4, the second sequence; the second has -1 and no keyframes, for which the reader leaves
    // its channels null.
    w.sequences = {{2.0f, "intro", 3, 4, {{0.5f, "onTap", 2}}, {{1.0f, "boom.wav", 1, 0, 0.5f}}},
                   {1.0f, "loop", 4, -1, {}, {}}};
    w.autoplay = 3;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* manager = static_cast<SBAnimationManager*>(node->getUserObject());
    ASSERT_EQ(manager->getSequences().size(), 2);
    EXPECT_EQ(manager->getSequenceId("loop"), 4);
    builder::SBSequence* intro = manager->getSequence(3);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getDuration(), 2.0f);
    EXPECT_EQ(intro->getChainedSequenceId(), 4);
    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    ASSERT_NE(intro->getSoundChannel(), nullptr);
    EXPECT_EQ(manager->getSequence(4)->getCallbackChannel(), nullptr);
    const ValueVector& sound = intro->getSoundChannel()->getKeyframes().at(0)->getValue().asValueVector();
    EXPECT_EQ(sound.at(0).asString(), "boom.wav");
    EXPECT_EQ(sound.at(3).asFloat(), 0.5f);
    ASSERT_EQ(manager->getKeyframeCallbacks().size(), 1u);
    // A callback is recorded as its type number, a colon and its name, so the pair "onTap" and 2
    // becomes "2:onTap".
    EXPECT_EQ(manager->getKeyframeCallbacks()[0].asString(), "2:onTap");
    EXPECT_EQ(manager->getDocumentControllerName(), "Ctl");
    EXPECT_EQ(reader->getNodesWithAnimationManagers().size(), 1);
}

// One reader, two documents: each root gets its own manager, rooted at it, so the second
// document's sequences run after the first document is gone.
TEST_F(SBReaderDocument, EachDocumentReadByOneReaderHasItsOwnManager) {
    W w;
    w.sequences = {{1.0f, "intro", 3, -1, {}, {}}};
    Node* first = read(w);
    ASSERT_NE(first, nullptr);
    // The test takes its own reference to each root, so it decides when each one goes away, and
    // the release calls at the end balance these.
    first->retain();
    // This read goes straight to the fixture's reader, so that the same reader object handles both
    // documents.
    Node* second = reader->readNodeGraphFromData(sbiData(w.build()), nullptr, Size(200, 100));
    ASSERT_NE(second, nullptr);
    second->retain();
    auto* firstManager = static_cast<SBAnimationManager*>(first->getUserObject());
    auto* secondManager = static_cast<SBAnimationManager*>(second->getUserObject());
    ASSERT_NE(firstManager, nullptr);
    ASSERT_NE(secondManager, nullptr);
    EXPECT_NE(firstManager, secondManager);
    EXPECT_EQ(firstManager->getRootNode(), first);
    EXPECT_EQ(secondManager->getRootNode(), second);
    EXPECT_EQ(secondManager->getSequences().size(), 1u);
    first->release();
    secondManager->runAnimationsForSequenceIdTweenDuration(3, 0.0f);
    second->release();
}

TEST_F(SBReaderDocument, AnimatedPropertiesGetBaseValues) {
    W w;
    w.sequences = {{3.0f, "move", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.sequenceId = 0;
    // A timeline property is name, type and keyframes; a keyframe is time, easing type, easing
    // option and value. The 2.0f in the first keyframe is the option checked below.
    timeline.properties = {{"position", 0, {{1.0f, 2, 2.0f, W::point(0, 0)}, {3.0f, 1, 0, W::point(100, 0)}}},
                           {"visible", 9, {{0.5f, 0, 0, W::check(true)}}}};
    w.root.timelines = {timeline};
    w.root.properties = {{0, "position", 0, W::position(7, 8, 1)}, {9, "visible", 0, W::check(false)}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* manager = static_cast<SBAnimationManager*>(node->getUserObject());
    const auto* sequences = manager->getNodeSequences(node);
    ASSERT_NE(sequences, nullptr);
    const auto& position = sequences->at(0).at("position")->getKeyframes();
    ASSERT_EQ(position.size(), 2);
    EXPECT_EQ(position.at(0)->getEasingOpt(), 2.0f);
    EXPECT_EQ(position.at(1)->getValue().asValueVector().at(0).asFloat(), 100.0f);
    const ValueVector& base = manager->getBaseValue(node, "position").asValueVector();
    // The base value keeps the position as written, x, y and position type (7, 8, 1), and not the
    // point it resolves to. Code that uses it has to resolve it against the container again.
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(base[0].asFloat(), 7.0f);
    EXPECT_EQ(base[2].asInt(), 1);
    EXPECT_EQ(manager->getBaseValue(node, "visible").asBool(), false);
}

// --- documents from outside ---

W richDocument() {
    W w;
    w.sequences = {{2.0f, "intro", 0, -1, {{0.5f, "onShow", 1}}, {{1.0f, "s.wav", 1, 0, 1}}}};
    W::Timeline timeline;
    timeline.properties = {{"rotation", 5, {{0.0f, 1, 0, W::real(1.5f)}, {1.0f, 3, 0.25f, W::real(90)}}},
                           {"color", 13, {{0.0f, 0, 0, W::color3(1, 2, 3)}}}};
    w.root.timelines = {timeline};
    w.root.properties = {{0, "position", 0, W::position(1.25f, 2, 4)}, {5, "rotation", 0, W::real(3)},
                         {24, "title", 0, W::text("hello")}};
    W::Node sprite;
    sprite.className = "STSprite";
    sprite.properties = {{13, "color", 0, W::color3(9, 8, 7)}, {12, "opacity", 0, W::byte(100)},
                         {15, "flip", 0, W::flip(true, false)}};
    w.root.children = {sprite, W::Node{}};
    return w;
}

TEST_F(SBReaderDocument, EveryTruncationFailsCleanly) {
    std::vector<unsigned char> whole = richDocument().build();
    // The whole document must load first; otherwise the null results below could come from
    // something other than the cut.
    ASSERT_NE(read(whole), nullptr);
    setLogMuted(true);
    // Runs from an empty document to one lacking just its last byte, so the reader must notice
    // even a missing final child count.
    for (size_t length = 0; length < whole.size(); ++length) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_EQ(read(cut), nullptr) << "cut at " << length;
    }
    setLogMuted(false);
}

TEST_F(SBReaderDocument, HostileCountsAndIndexesAreRefused) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> hugeStrings = bytesOf({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00});
    SbiBytes huge;
    // The count is well formed but no string follows it, so it must be refused on what the data
    // can hold.
    huge.uint(100000000);
    hugeStrings.insert(hugeStrings.end(), huge.bytes.begin(), huge.bytes.end());

    std::vector<unsigned char> badIndex = kTaggedNode;
    badIndex[22] = 0x14;  // class name index 4 of 2 strings
    std::vector<unsigned char> badType = kTaggedNode;
    badType[27] = 0xD0;  // property type 51 (uint 51: five zero bits)
    badType.insert(badType.begin() + 28, 0x06);
    std::vector<unsigned char> longText = kTaggedNode;
    // Byte 15 is the high byte of the length and byte 16 keeps its 3, so the claimed length is
    // 0x7F03, or 32515, far beyond the end of the data.
    longText[15] = 0x7F;  // "tag" claims 127 bytes

    const Case cases[] = {{"string count", hugeStrings},
                          {"string index", badIndex},
                          {"property type", badType},
                          {"string length", longText}};
    for (const Case& c : cases) {
        SbiLogCapture log;
        EXPECT_EQ(read(c.bytes), nullptr) << c.what;
        EXPECT_FALSE(log.lines().empty()) << c.what;
    }
}

TEST_F(SBReaderDocument, UnknownPropertyTypeAndClassAreLogged) {
    W w;
    w.root.properties = {{40, "odd", 0, W::nothing()}};
    {
        SbiLogCapture log;
        EXPECT_EQ(read(w), nullptr);
        EXPECT_NE(log.all().find("Unexpected property type: '40'!"), std::string::npos);
    }
    W unknown;
    unknown.root.className = "STMystery";
    SbiLogCapture log;
    EXPECT_EQ(read(unknown), nullptr);
    EXPECT_NE(log.all().find("no corresponding node loader for STMystery"), std::string::npos);
}

// A keyframe's value has the form its property's type gives; for a type number no
// property has, its length is unknown, and the document is refused as for a regular
// property of that type (the bytes after it are not read as something else).
TEST_F(SBReaderDocument, KeyframesOfUnknownPropertyTypesRefuseTheDocument) {
    struct Case {
        int type;
        const char* line;
    };
    // 28 comes right after 27, the type used for "skew". The last type is written as 2^31 and
    // turns negative as an int, so a check against an upper limit alone would let it through.
    const Case cases[] = {{99, "Unexpected property type: '99'!"},
                          {28, "Unexpected property type: '28'!"},
                          {INT_MIN, "Unexpected property type: '-2147483648'!"}};  // uint 2^31
    for (const Case& c : cases) {
        W w;
        w.sequences = {{1.0f, "odd", 0, -1, {}, {}}};
        W::Timeline timeline;
        // Two keyframes whose values are the bytes of a rotation: read as a type that has
        // no value, the second keyframe would start inside the first one's value.
        timeline.properties = {{"rotation", c.type, {{0.0f, 1, 0, W::real(45)}, {1.0f, 1, 0, W::real(90)}}}};
        w.root.timelines = {timeline};
        w.root.properties = {{5, "rotation", 0, W::real(10)}};
        SbiLogCapture log;
        EXPECT_EQ(read(w), nullptr) << c.type;
        EXPECT_NE(log.all().find(c.line), std::string::npos) << log.all();
        EXPECT_NE(log.all().find("the document is not loaded"), std::string::npos) << log.all();
    }
    // A property of such a type without keyframes has no value to size: the document loads.
    W empty;
    empty.sequences = {{1.0f, "odd", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"rotation", 99, {}}};
    empty.root.timelines = {timeline};
    SbiLogCapture log;
    // Type 99 alone is no reason to refuse the document: the type matters only once a keyframe
    // value has to be read.
    EXPECT_NE(read(empty), nullptr);
    EXPECT_EQ(log.all().find("Unexpected property type"), std::string::npos) << log.all();
}

TEST_F(SBReaderDocument, UnclaimedNamesAreLoggedAndPositionStillMoves) {
    W w;
    // The types are known here and only the names are unclaimed, so the values can be read past
    // and the document loads with a log line for each. The position value moves the node even
    // under the name "offset".
    w.root.properties = {{0, "offset", 0, W::position(3, 4)}, {12, "opacity", 0, W::byte(5)}};
    SbiLogCapture log;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_NE(log.all().find("Unexpected property: 'offset'!"), std::string::npos);
    EXPECT_NE(log.all().find("Unexpected property: 'opacity'!"), std::string::npos);
}

// Percentages of the container are whole units; values far outside int saturate and
// not-a-number gives 0, instead of a conversion out of range.
TEST_F(SBReaderDocument, PercentagesOutsideIntSaturate) {
    struct Case {
        float value;
        float expected;
    } cases[] = {
        {50.5f, 101.0f},  // of the container's 200
        {1e30f, static_cast<float>(INT_MAX)},
        {-1e30f, static_cast<float>(INT_MIN)},
        {std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) {
        W w;
        // Size type 3 and position type 4 both take the width as a percentage, so one input value
        // checks both conversions.
        w.root.properties = {{1, "contentSize", 0, W::size(c.value, 3, 3)},
                             {0, "position", 0, W::position(c.value, 7, 4)}};
        Node* node = read(w);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getContentSize().width, c.expected) << c.value;
        EXPECT_EQ(node->getPositionX(), c.expected) << c.value;
    }
}

TEST_F(SBReaderDocument, NestingDeeperThan256LevelsIsRefused) {
    // Builds a single line of nodes in which the root counts as level 1, so the loop adds depth -
    // 1 children. The pointer stays valid because each children list receives just one element and
    // never has to move it.
    auto chain = [](int depth) {
        W w;
        W::Node* at = &w.root;
        for (int i = 1; i < depth; ++i) {
            at->children.emplace_back();
            at = &at->children.back();
        }
        return w.build();
    };
    EXPECT_NE(read(chain(256)), nullptr);
    SbiLogCapture log;
    EXPECT_EQ(read(chain(257)), nullptr);
    EXPECT_NE(log.all().find("nested too deeply"), std::string::npos);
}

TEST_F(SBReaderDocument, ASecondLoaderUnderAKnownNameIsNotUsed) {
    auto* library = builder::NodeLoaderLibrary::getInstance();
    builder::NodeLoader* before = library->getNodeLoader("STSprite");
    ASSERT_NE(before, nullptr);
    // The first registration has to win. The library outlives this test, so a replaced sprite
    // loader would also affect documents read later.
    library->registerNodeLoader("STSprite", builder::NodeLoader::loader());
    EXPECT_EQ(library->getNodeLoader("STSprite"), before);
    // An unknown name gives null, the case behind the "no corresponding node loader" message
    // tested above.
    EXPECT_EQ(library->getNodeLoader("STNothing"), nullptr);
}

}  // namespace
}  // namespace stage::test

// The bundle reader: the byte cursor, the packed and JSON encodings of one model giving
// equal records, and files cut short, over-counted or mis-typed failing cleanly.
#include "stage/3d/Bundle3D.h"
#include "stage/3d/BundleReader.h"
#include "stage/platform/FileUtils.h"
#include "support/TempDir.h"
#include "ModelWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace stage::test {
namespace {

// Exercises the byte cursor first, then the bundle loader built around one shared Bundle3D
// instance. A ModelSpec is turned into packed bytes or JSON text, written to a temporary folder,
// loaded by path and read back section by section, so load() has to come before the section calls.
// Damaged input is made by patching bytes at known offsets or replacing text in a good file. Since
// the loader does not read the path it already holds again, variants are written under new names.
TEST(BundleReaderTest, ReadCopiesWholeItemsOnly) {
    char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    BundleReader reader;
    reader.init(bytes, 10);
    int32_t items[3] = {-1, -1, -1};
    // 10 bytes hold two whole 4-byte items; the trailing two bytes stay unread.
    EXPECT_EQ(reader.read(items, 4, 3), 2);
    EXPECT_EQ(reader.tell(), 8);
    EXPECT_EQ(items[2], -1);
    int32_t one = 0;
    // Two bytes remain, too few for one 4-byte item, so nothing is read and the cursor stays put.
    // The single-byte read below can then still take them.
    EXPECT_EQ(reader.read(&one, 4, 1), 0);
    EXPECT_EQ(reader.tell(), 8);
    char tail[2] = {};
    EXPECT_EQ(reader.read(tail, 1, 2), 2);
    EXPECT_EQ(tail[1], 10);
    EXPECT_EQ(reader.read(tail, 1, 1), 0);
}

TEST(BundleReaderTest, SeekOriginsAndStringsAndMatrices) {
    PackedWriter w;
    w.str("bone");
    w.u32(100);  // a string length past the end
    w.raw("ab", 2);
    std::string bytes = w.bytes;
    BundleReader reader;
    EXPECT_FALSE(reader.seek(0, 0));  // no buffer
    reader.init(&bytes[0], static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(reader.readString(), "bone");
    // The length claims 100 bytes but only 2 follow, so the result is an empty string instead of a
    // read past the buffer.
    EXPECT_EQ(reader.readString(), "");
    EXPECT_TRUE(reader.seek(0, 0));
    // Origin 0 is the start, 1 the current position and 2 the end. The buffer is 4 + 4 + 4 + 2 =
    // 14 bytes, so -2 from the end lands on 12.
    EXPECT_TRUE(reader.seek(4, 1));
    EXPECT_EQ(reader.tell(), 4);
    EXPECT_TRUE(reader.seek(-2, 2));
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(bytes.size()) - 2);
    // An unknown origin is refused and must leave the cursor where it was.
    EXPECT_FALSE(reader.seek(0, 3));
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(bytes.size()) - 2);
    // Seeking past the end succeeds; it is the read after it that has to fail.
    EXPECT_TRUE(reader.seek(100, 2));
    float m[16];
    EXPECT_FALSE(reader.readMatrix(m));
    // 60 bytes are no matrix.
    std::string shortMatrix(60, '\0');
    // A matrix is 16 floats, 64 bytes, so 60 is four short.
    reader.init(&shortMatrix[0], 60);
    EXPECT_FALSE(reader.readMatrix(m));
}

class Bundle3DTest : public ::testing::Test {
protected:
    // A failed write is reported but the path is still returned, so the caller's load then fails
    // as well.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // The instance outlives each test and keeps the last loaded bundle, so a section call answers
    // for whatever was loaded last.
    static Bundle3D* bundle() { return Bundle3D::getInstance(); }

    // Builds a model with all four sections, with bones both in the skin and outside it.
    // addArmSkeleton has to run before the lines that index children[0] and animated[0], since it
    // supplies the arm and its keys.
    static ModelSpec fullModel() {
        ModelSpec spec = squareModel(4, true, true);
        addArmSkeleton(spec, 2, {moveKey(0, 0, 0, 0), moveKey(0.5f, 1, 2, 3), moveKey(1, 4, 0, 0)}, 2);
        // The hand sits 1 along x from the arm, which sits at 2, so its bind position is x = 3,
        // while its own transform below holds only the step of 1.
        spec.skinBones.push_back({"hand", inverseOf(translation(3, 0, 0))});
        spec.root.children[0].children.push_back(ModelBone{"hand", translation(1, 0, 0), {}});
        spec.root.children.push_back(ModelBone{"tail", translation(0, -1, 0), {ModelBone{"tip", translation(0, -1, 0), {}}}});
        // z = 0.5 and w = 0.8660254 are the sine and cosine of 30°, a 60° turn about z. A rotation
        // other than the identity shows whether the components keep their order.
        spec.animated[0].keys[1].rotation[2] = 0.5f;
        spec.animated[0].keys[1].rotation[3] = 0.8660254f;
        spec.texture = "skin.png";
        return spec;
    }

    TempDir dir;
};

// Keeps a success flag beside each record, so a section that failed can be told from one that was
// read but is empty.
struct AllRecords {
    MeshData mesh;
    SkinData skin;
    MaterialData material;
    Animation3DData animation;
    bool meshOk = false, skinOk = false, materialOk = false, animationOk = false;
};

// Tries all four sections even when one fails and reports only a failed load(); callers check the
// flags they care about.
AllRecords readAll(const std::string& path) {
    AllRecords r;
    EXPECT_TRUE(Bundle3D::getInstance()->load(path)) << path;
    r.meshOk = Bundle3D::getInstance()->loadMeshData("", &r.mesh);
    r.skinOk = Bundle3D::getInstance()->loadSkinData("", &r.skin);
    r.materialOk = Bundle3D::getInstance()->loadMaterialData("", &r.material);
    r.animationOk = Bundle3D::getInstance()->loadAnimationData("", &r.animation);
    return r;
}

void expectMatrixEq(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], b.m[i]) << i;
}

TEST_F(Bundle3DTest, PackedAndJsonFormsGiveEqualRecords) {
    const ModelSpec spec = fullModel();
    const AllRecords packed = readAll(write("model.c3b", packedBundle(spec)));
    const AllRecords json = readAll(write("model.c3t", jsonBundle(spec)));
    // Both forms face the same expectations, so a difference between the two readers fails for one
    // of them.
    for (const AllRecords* r : {&packed, &json}) {
        ASSERT_TRUE(r->meshOk && r->skinOk && r->materialOk && r->animationOk);
        EXPECT_EQ(r->mesh.vertices, spec.vertices);
        EXPECT_EQ(r->mesh.floatCount, static_cast<int>(spec.vertices.size()));
        EXPECT_EQ(r->mesh.indices, spec.indices);
        ASSERT_EQ(r->mesh.attributeCount, 4);
        // Attribute 1 is the texture coordinate: slot 2, two floats, 8 bytes. Type 5126 further
        // down is GL_FLOAT.
        EXPECT_EQ(r->mesh.attributes[1].vertexAttrib, 2);
        EXPECT_EQ(r->mesh.attributes[1].size, 2);
        EXPECT_EQ(r->mesh.attributes[1].attribSizeBytes, 8);
        EXPECT_EQ(r->mesh.attributes[3].type, 5126);
        EXPECT_EQ(r->skin.skinBoneList, (std::vector<std::string>{"arm", "hand"}));
        EXPECT_EQ(r->skin.nodeBoneList, (std::vector<std::string>{"root", "tail", "tip"}));
        // Indices run through the skin bones first and then the node bones: arm 0, hand 1, root 2,
        // tail 3, tip 4. The child map below therefore reads arm to hand, root to arm and tail,
        // tail to tip.
        EXPECT_EQ(r->skin.rootIndex, 2);
        EXPECT_EQ(r->skin.childIndices, (std::map<int, std::vector<int>>{{0, {1}}, {2, {0, 3}}, {3, {4}}}));
        ASSERT_EQ(r->skin.skinBonePoses.size(), 2u);
        // Bone poses are relative to the parent, whereas the inverse bind pose below undoes the
        // hand's full offset of 3.
        expectMatrixEq(r->skin.skinBonePoses[0], translation(2, 0, 0));
        expectMatrixEq(r->skin.inverseBindPoses[1], inverseOf(translation(3, 0, 0)));
        ASSERT_EQ(r->skin.nodeBonePoses.size(), 3u);
        expectMatrixEq(r->skin.nodeBonePoses[2], translation(0, -1, 0));
        // The file stores only `skin.png`; the loader puts the model's folder in front of it.
        EXPECT_EQ(r->material.textureFile, dir.path() + "/skin.png");
        EXPECT_FLOAT_EQ(r->animation.duration, 2);
        ASSERT_EQ(r->animation.translations.at("arm").size(), 3u);
        EXPECT_FLOAT_EQ(r->animation.translations.at("arm")[1].time, 0.5f);
        EXPECT_FLOAT_EQ(r->animation.translations.at("arm")[1].value.z, 3);
        EXPECT_FLOAT_EQ(r->animation.rotations.at("arm")[1].value.w, 0.8660254f);
        EXPECT_FLOAT_EQ(r->animation.scales.at("arm")[2].value.y, 1);
    }
}

TEST_F(Bundle3DTest, HeaderVersionsReferencesAndExtensions) {
    // The patched offsets rely on the packed header: signature in bytes 0 to 3, major version at
    // 4, minor at 5, reference count at 6 to 9, first reference from 10.
    const std::string good = packedBundle(squareModel(1, false, false));
    struct Case {
        const char* what;
        size_t at;
        char value;
        bool loads;
    };
    // Minor versions 1 and 2 are both accepted, so the cases on either side, 0 and 3, mark the
    // limits.
    const Case cases[] = {{"major 1", 4, 1, false}, {"minor 0", 5, 0, false}, {"minor 3", 5, 3, false},
                          {"minor 1", 5, 1, true},  {"minor 2", 5, 2, true},  {"signature", 1, 'x', false},
                          // the first reference's id length 0
                          {"empty id", 10, 0, false}};
    int n = 0;
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes[c.at] = c.value;
        EXPECT_EQ(bundle()->load(write("h" + std::to_string(n++) + ".c3b", bytes)), c.loads) << c.what;
    }
    // The extension picks the reader and is matched without regard to case.
    EXPECT_TRUE(bundle()->load(write("upper.C3B", good)));
    EXPECT_TRUE(bundle()->load(write("upper.C3T", jsonBundle(squareModel(1, false, false)))));
    // The bytes are a good packed bundle, so only the unknown extension can cause the refusal.
    EXPECT_FALSE(bundle()->load(write("model.c3x", good)));
    EXPECT_FALSE(bundle()->load("c3b"));
    // JSON is parsed during load(), so broken syntax fails here and not at the first section call.
    EXPECT_FALSE(bundle()->load(write("bad.c3t", "{\"mesh\": [")));
}

TEST_F(Bundle3DTest, OnlyTheFirstMeshIsReadAndAPathIsReadOnce) {
    // Two type-34 references: the second points at a mesh of one vertex less.
    ModelSpec spec = squareModel(1, false, false);
    std::string bytes = packedBundle(spec);
    PackedWriter extra;
    // Takes over the signature and version, then writes a new reference count of 2 in place of the
    // old one.
    extra.raw(bytes.data(), 6);
    extra.u32(2);
    const std::string first = bytes.substr(10, 4 + 4 + 4 + 4);  // id "mesh", type, offset
    extra.raw(first.data(), first.size());
    extra.str("other");
    extra.u32(34);
    // Offset 0 is the start of the file, where the signature is, so following this reference would
    // not give the expected vertices.
    extra.u32(0);
    std::string file = extra.bytes;
    // The added reference takes 4 + 5 + 4 + 4 = 17 bytes and pushes everything after the table
    // back by that much, so the first reference's offset must grow by the same 17.
    const uint32_t shift = static_cast<uint32_t>(file.size() - 10 - first.size());
    uint32_t offset;
    // In the first reference the offset follows a 4-byte length, `mesh` and the type, 12 bytes in.
    // memcpy avoids an unaligned access, as byte 22 is not a multiple of 4.
    std::memcpy(&offset, &file[10 + 12], 4);
    offset += shift;
    std::memcpy(&file[10 + 12], &offset, 4);
    file += bytes.substr(10 + first.size());
    const std::string path = write("two.c3b", file);
    MeshData mesh;
    ASSERT_TRUE(bundle()->load(path));
    // The id does not select a mesh: asking for `other` still yields the first one.
    ASSERT_TRUE(bundle()->loadMeshData("other", &mesh));
    EXPECT_EQ(mesh.vertices, spec.vertices);

    // The file changes on disk; the same path is not read again.
    ASSERT_TRUE(writeFile(path, "garbage"));
    // The section call after this is served from the bytes already in memory, which is why it
    // still succeeds.
    EXPECT_TRUE(bundle()->load(path));
    EXPECT_TRUE(bundle()->loadMeshData("", &mesh));
}

TEST_F(Bundle3DTest, EveryTruncationFailsTheSectionsItCuts) {
    PackedLayout layout;
    const std::string bytes = packedBundle(fullModel(), &layout);
    // `cut` is the number of bytes kept, so each proper prefix is tried, starting with the empty
    // file.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Each length gets its own name; under one shared name the loader would keep answering
        // from the first file it accepted.
        const std::string path = write("cut" + std::to_string(cut) + ".c3b", bytes.substr(0, cut));
        if (!bundle()->load(path)) {
            // load() may fail only while the cut falls in the header or reference table, which lie
            // before the mesh. Later cuts must load and fail per section.
            EXPECT_LT(cut, layout.meshBegin) << cut;
            continue;
        }
        MeshData mesh;
        SkinData skin;
        MaterialData material;
        Animation3DData animation;
        // A section's end is one past its last byte, so a cut exactly at the end still holds the
        // whole section and must succeed.
        EXPECT_EQ(bundle()->loadMeshData("", &mesh), cut >= layout.meshEnd) << cut;
        EXPECT_EQ(bundle()->loadSkinData("", &skin), cut >= layout.skinEnd) << cut;
        EXPECT_EQ(bundle()->loadMaterialData("", &material), cut >= layout.materialEnd) << cut;
        EXPECT_EQ(bundle()->loadAnimationData("", &animation), cut >= layout.animationEnd) << cut;
    }
}

TEST_F(Bundle3DTest, OverCountsFailBeforeAnythingIsSized) {
    PackedLayout layout;
    const std::string good = packedBundle(fullModel(), &layout);
    // Skips the attribute count and four attributes of 8 bytes each to reach the float count.
    const size_t floats = layout.meshBegin + 4 + 4 * 8;
    // Skips the float count itself and then 4 bytes for each float.
    const size_t indices = floats + 4 + 4 * fullModel().vertices.size();
    const size_t skinBones = layout.skinBegin + 4 + 4 + 64;
    const size_t animatedBones = layout.animationBegin + 4 + 4 + 4;
    // From the bone count: 4 bytes for it, 4 for the name length and 3 for `arm`, so the first key
    // count is 11 bytes on.
    const size_t firstKeyCount = animatedBones + 4 + 4 + 3;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        std::function<bool(Bundle3D*)> section;
    };
    // Each call fills a fresh record, so nothing read for one case can carry over to the next.
    auto mesh = [](Bundle3D* b) { MeshData d; return b->loadMeshData("", &d); };
    auto skin = [](Bundle3D* b) { SkinData d; return b->loadSkinData("", &d); };
    auto animation = [](Bundle3D* b) { Animation3DData d; return b->loadAnimationData("", &d); };
    // The large counts are far more than the file can hold, and some also overflow in 32 bits:
    // 0x3fffffff floats of 4 bytes make 0xfffffffc, which is -4 as a signed number. 0x80000000 is
    // negative when read as signed, and a count of 0 is refused for attributes and floats.
    const Case cases[] = {
        {"attributes", layout.meshBegin, 0x7fffffffu, mesh},
        {"attributes 0", layout.meshBegin, 0, mesh},
        {"attributes negative", layout.meshBegin, 0x80000000u, mesh},
        {"floats", floats, 0x3fffffffu, mesh},
        {"floats 0", floats, 0, mesh},
        {"indices", indices, 0x7ffffff0u, mesh},
        {"skin bones", skinBones, 0x0fffffffu, skin},
        {"animated bones", animatedBones, 0x1fffffffu, animation},
        {"keys", firstKeyCount, 0x0fffffffu, animation},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string bytes = good;
        std::memcpy(&bytes[c.at], &c.value, 4);
        // Header and references are untouched, so the load has to succeed; only the section with
        // the patched count may fail.
        ASSERT_TRUE(bundle()->load(write("over" + std::to_string(n++) + ".c3b", bytes))) << c.what;
        EXPECT_FALSE(c.section(bundle())) << c.what;
    }
    // A reference table longer than the file.
    std::string refs = good;
    // At 16 bytes a reference, 0x10000000 of them come to exactly 2^32 bytes, which wraps to 0 in
    // 32-bit arithmetic and would slip past a naive size check.
    const uint32_t many = 0x10000000u;
    std::memcpy(&refs[6], &many, 4);
    EXPECT_FALSE(bundle()->load(write("refs.c3b", refs)));

    // An index naming no vertex fails the mesh, in both forms.
    ModelSpec spec = squareModel(1, false, false);
    // The square has four vertices, so 3 is the highest valid index and 4 is the first one out of
    // range.
    spec.indices[4] = 4;
    MeshData meshData;
    ASSERT_TRUE(bundle()->load(write("index.c3b", packedBundle(spec))));
    EXPECT_FALSE(bundle()->loadMeshData("", &meshData));
    ASSERT_TRUE(bundle()->load(write("index.c3t", jsonBundle(spec))));
    EXPECT_FALSE(bundle()->loadMeshData("", &meshData));
    // A refused mesh leaves no partly filled vertices in the record.
    EXPECT_TRUE(meshData.vertices.empty());
}

TEST_F(Bundle3DTest, JsonWithMissingOrMistypedKeysFailsCleanly) {
    const std::string good = jsonBundle(fullModel());
    // Each case turns `from` into `to` once in a good text and names the one section that must
    // then fail.
    struct Case {
        const char* what;
        std::string from, to;
        int section;  // 0 mesh, 1 skin, 2 material, 3 animation
    };
    // The replacements keep the text valid JSON. In the first, the key gets the string `x` and its
    // old number moves under a new key `y`. Counts are raised by just one, 52 to 53 and 6 to 7, to
    // test the exact limit.
    const Case cases[] = {
        {"vertexsize type", "\"vertexsize\": ", "\"vertexsize\": \"x\", \"y\": ", 0},
        {"vertices short", "\"vertexsize\": 52", "\"vertexsize\": 53", 0},
        {"indices short", "\"indexnum\": 6", "\"indexnum\": 7", 0},
        {"attribute size", "\"size\": 3", "\"size\": 9", 0},
        {"attribute type", "\"type\": \"GL_FLOAT\"", "\"type\": \"GL_BYTE\"", 0},
        {"no attributes", "\"attributes\"", "\"attribs\"", 0},
        {"index type", "\"indices\": [0", "\"indices\": [-1", 0},
        {"bone node", "\"node\"", "\"nod\"", 1},
        {"bindshape short", "\"bindshape\": [", "\"bindshape\": [[], ", 1},
        {"tansform", "\"tansform\"", "\"transform\"", 1},
        {"id type", "\"id\": \"root\"", "\"id\": 7", 1},
        {"filename", "\"filename\"", "\"file\"", 2},
        {"length", "\"length\"", "\"len\"", 3},
        {"keytime", "\"keytime\"", "\"time\"", 3},
        {"translation short", "\"translation\": [", "\"translation\": [\"a\", ", 3},
        {"rotation short", "\"rotation\": [0, 0, 0, 1]", "\"rotation\": [0, 0, 0]", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        // Without this check a case whose text no longer occurs in the writer's output would have
        // nothing to replace. Only the first occurrence is changed.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        ASSERT_TRUE(bundle()->load(write("j" + std::to_string(n++) + ".c3t", text))) << c.what;
        AllRecords r;
        bool ok = true;
        // Apart from the material, each failure must also leave the record's main list empty, so a
        // caller cannot pick up half a section.
        switch (c.section) {
            case 0: ok = bundle()->loadMeshData("", &r.mesh); EXPECT_TRUE(r.mesh.vertices.empty()); break;
            case 1: ok = bundle()->loadSkinData("", &r.skin); EXPECT_TRUE(r.skin.skinBoneList.empty()); break;
            case 2: ok = bundle()->loadMaterialData("", &r.material); break;
            default: ok = bundle()->loadAnimationData("", &r.animation); EXPECT_TRUE(r.animation.rotations.empty());
        }
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST_F(Bundle3DTest, JsonArraysAreCutToTheirCountsAndKeyframesCarryAnySubset) {
    std::string text = jsonBundle(squareModel(1, false, false));
    // Longer arrays than their counts, a matrix of 17 numbers and a rotation-only bone.
    text.replace(text.find("\"vertexsize\": 12"), 16, "\"vertexsize\": 9");
    // Nine floats leave three vertices, so the indices are cut to the first three, 0, 1 and 2,
    // which all still name a vertex.
    text.replace(text.find("\"indexnum\": 6"), 13, "\"indexnum\": 3");
    // Drops the closing brace so that more sections can be appended to the object; the added text
    // ends with its own.
    text.pop_back();
    text += ", \"skin\": [{\"bones\": [{\"node\": \"a\", \"bindshape\": [1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1,99]}]},"
            " {\"id\": \"a\", \"tansform\": [1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1]}],"
            " \"animation\": [{\"length\": 1, \"bones\": [{\"boneId\": \"a\", \"keyframes\": ["
            "{\"keytime\": 0, \"rotation\": [0, 0, 0, 1]}, {\"keytime\": 1, \"rotation\": [0, 0, 1, 0]}]},"
            " {\"boneId\": \"b\"}]}]}";
    const AllRecords r = readAll(write("cut.c3t", text));
    ASSERT_TRUE(r.meshOk && r.skinOk && r.animationOk);
    EXPECT_EQ(r.mesh.vertices.size(), 9u);
    EXPECT_EQ(r.mesh.indices, (std::vector<uint16_t>{0, 1, 2}));
    // Elements 12 to 14 hold the translation 5, 6, 7, so m[14] is 7; the seventeenth number, 99,
    // is ignored.
    EXPECT_FLOAT_EQ(r.skin.inverseBindPoses[0].m[14], 7);
    // Bone `a` is both the only skin bone and the root, so the root index points into the skin
    // bones.
    EXPECT_EQ(r.skin.rootIndex, 0);
    EXPECT_EQ(r.animation.rotations.at("a").size(), 2u);
    // A channel that no keyframe carries gets no entry at all, not an empty list.
    EXPECT_EQ(r.animation.translations.count("a"), 0u);
    EXPECT_EQ(r.animation.scales.count("a"), 0u);
    EXPECT_FALSE(r.materialOk);

    // An empty animation array fails.
    std::string empty = jsonBundle(squareModel(1, false, false));
    empty.pop_back();
    empty += ", \"animation\": []}";
    EXPECT_FALSE(readAll(write("empty.c3t", empty)).animationOk);
}

TEST(Bundle3DNamesTest, GLTypesAndAttributeSlotsByName) {
    // The numbers are the standard OpenGL enum values. Names match exactly, case included, and an
    // unknown or empty name gives 0.
    const std::pair<const char*, unsigned> types[] = {{"GL_BYTE", 5120}, {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122},
                                                      {"GL_UNSIGNED_SHORT", 5123}, {"GL_INT", 5124},
                                                      {"GL_UNSIGNED_INT", 5125}, {"GL_FLOAT", 5126},
                                                      {"gl_float", 0}, {"", 0}};
    for (const auto& [name, value] : types) EXPECT_EQ(Bundle3D::parseGLType(name), value) << name;
    // An unknown attribute gives -1, since 0 is already the position slot. The last name differs
    // only by a trailing space, so names are not trimmed.
    const std::pair<const char*, int> slots[] = {{"VERTEX_ATTRIB_POSITION", 0},     {"VERTEX_ATTRIB_COLOR", 1},
                                                 {"VERTEX_ATTRIB_TEX_COORD", 2},    {"VERTEX_ATTRIB_NORMAL", 3},
                                                 {"VERTEX_ATTRIB_BLEND_WEIGHT", 4}, {"VERTEX_ATTRIB_BLEND_INDEX", 5},
                                                 {"VERTEX_ATTRIB_POSITION ", -1}};
    for (const auto& [name, slot] : slots)
        EXPECT_EQ(static_cast<int>(Bundle3D::parseGLProgramAttribute(name)), slot) << name;
}

TEST_F(Bundle3DTest, ModelFolderIsCutOnlyByASearchPathItStartsWith) {
    FileUtils* files = FileUtils::getInstance();
    // Search paths belong to the shared FileUtils instance, so they are saved here and put back at
    // the end for the tests that follow.
    const std::vector<std::string> saved = files->getSearchPaths();
    ModelSpec spec = squareModel(1, false, false);
    spec.texture = "t.png";
    const std::string path = write("res/models/a.c3b", packedBundle(spec));
    MaterialData material;

    // The model's folder starts with this search path, so `res/` and all before it are cut,
    // leaving `models/` in front of the texture name.
    files->setSearchPaths({dir.path() + "/res/"});
    ASSERT_TRUE(bundle()->load(path));
    ASSERT_TRUE(bundle()->loadMaterialData("", &material));
    EXPECT_EQ(material.textureFile, "models/t.png");

    // A search path that occurs inside the folder, not at its start, leaves it whole.
    files->setSearchPaths({"/models/"});
    // A second file name makes load() really read again, so the folder is worked out under the new
    // search paths.
    const std::string other = write("res/models/b.c3b", packedBundle(spec));
    ASSERT_TRUE(bundle()->load(other));
    ASSERT_TRUE(bundle()->loadMaterialData("", &material));
    EXPECT_EQ(material.textureFile, dir.path() + "/res/models/t.png");
    files->setSearchPaths(saved);
}

}  // namespace
}  // namespace stage::test

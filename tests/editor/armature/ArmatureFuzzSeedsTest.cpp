// The armature fuzz targets' seeds: made here with STAGE_WRITE_FUZZ_SEEDS set, and checked
// here: every seed reads without harm, and "good-" seeds register the knight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ArmatureReadSupport.h"
#include "KnightDescription.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/editor/CsbWriter.h"

namespace stage::test {
namespace {

// One folder per encoding, found from the fixtures directory. The result ends in a slash, so
// callers append a bare file name.
std::string armatureSeedFolder(ArmatureEncoding encoding) {
    return std::string(fixturesDir()) + "/../../fuzz/corpus/armature_" + armatureEncodingName(encoding) + "/";
}

// Damaged forms of a good file, the same for every encoding.
void writeArmatureSeeds(ArmatureEncoding encoding) {
    const std::string folder = armatureSeedFolder(encoding);
    std::filesystem::create_directories(folder);
    // The three records belong to `knight`, which has to outlive the uses of `content` below.
    KnightDescription knight;
    ArmatureFileContent content;
    content.armatures = {knight.armature};
    content.animations = {knight.animation};
    content.textures = {knight.texture};
    // One version on each side of 1.0, because readers treat older data differently. 0.2 is
    // written with XML version 1.5 and tagged "old", 1.1 with 2.0 and tagged "new".
    for (float version : {0.2f, 1.1f}) {
        content.dataVersion = version;
        content.xmlVersion = version >= 1.0f ? 2.0f : 1.5f;
        const std::string file = writeArmatureFile(encoding, content);
        const std::string tag = version < 1.0f ? "old" : "new";
        ASSERT_TRUE(writeFile(folder + "good-knight-" + tag, file));
        // The first half of the same bytes, so a reader starts on valid data and then runs out of
        // it.
        ASSERT_TRUE(writeFile(folder + "bad-knight-" + tag + "-cut-in-half", file.substr(0, file.size() / 2)));
    }
    // `content` still holds the values of the loop's last pass, so the compressed seed is the 1.1
    // knight.
    if (encoding == ArmatureEncoding::Csb) {
        ASSERT_TRUE(writeFile(folder + "good-knight-compressed", writeArmatureCsb(content, true)));
    }
    // Wrong types, deep nesting and huge numbers, in the text encodings (packed files of
    // the same documents).
    const std::string wrongTypes =
        encoding == ArmatureEncoding::Xml
            ? "<s version=\"big\"><armatures><armature name=\"a\"><b name=\"b\" z=\"q\"><d isArmature=\"x\"/></b>"
              "</armature></armatures><animations><animation name=\"a\"><mov dr=\"{}\" lp=\"t\"><b name=\"b\" "
              "dl=\"1e39\"><f dr=\"2147483647\"/><f dr=\"2147483647\"/></b></mov></animation></animations></s>"
            : "{\"content_scale\":\"2\",\"armature_data\":[{\"name\":7,\"version\":[1],\"bone_data\":{\"x\":1}},"
              "{\"strVersion\":1,\"version\":\"0.1\",\"name\":\"a\",\"bone_data\":[[1,2],{\"display_data\":[7,{}]}]}],"
              "\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"dr\":\"1\",\"mov_bone_data\":[{\"frame_data\":"
              "[{\"dr\":2147483647},{\"dr\":2147483647,\"twEP\":[\"a\",{}]}]}]}]}],\"texture_data\":7}";
    // Both forms are balanced, so depth is the only thing wrong with them: 5000 elements in XML,
    // 200 arrays in JSON.
    std::string nested;
    if (encoding == ArmatureEncoding::Xml) {
        nested = "<s><armatures>";
        for (int i = 0; i < 5000; ++i) nested += "<armature>";
        for (int i = 0; i < 5000; ++i) nested += "</armature>";
        nested += "</armatures></s>";
    } else {
        nested = "{\"armature_data\":" + std::string(200, '[') + std::string(200, ']') + "}";
    }
    // Particle displays, well formed and odd: lists named by wrong kinds of value, by
    // nothing, and displays of the particle type beside the other kinds.
    const std::string particles =
        encoding == ArmatureEncoding::Xml
            ? "<s version=\"2.0\"><armatures><armature name=\"knight\"><b name=\"hand\">"
              "<d displayType=\"2\" plist=\"sparks.plist\"/><d displayType=\"2\"/><d displayType=\"2\" plist=\"\"/>"
              "<d displayType=\"2\" isArmature=\"1\" plist=\"../../up.plist\"/><d displayType=\"-2\" name=\"a.png\"/>"
              "<d displayType=\"99999999999\" plist=\"x\"/></b></armature></armatures><animations><animation "
              "name=\"knight\"><mov name=\"burn\" dr=\"2\"><b name=\"hand\"><f dI=\"0\" dr=\"1\"/><f dI=\"5\" "
              "dr=\"1\"/></b></mov></animation></animations></s>"
            : "{\"armature_data\":[{\"strVersion\":\"1.1\",\"version\":1.1,\"name\":\"knight\",\"bone_data\":[{"
              "\"name\":\"hand\",\"display_data\":[{\"plist\":\"sparks.plist\",\"displayType\":2},{\"plist\":7,"
              "\"displayType\":2},{\"plist\":[\"a\"],\"displayType\":2},{\"name\":\"n\",\"displayType\":2},"
              "{\"plist\":\"\",\"displayType\":2},{\"plist\":\"a.plist\",\"displayType\":\"2\"},{\"plist\":"
              "\"../../up.plist\",\"displayType\":-2}]}]}],\"animation_data\":[{\"name\":\"knight\",\"mov_data\":[{"
              "\"name\":\"burn\",\"dr\":2,\"mov_bone_data\":[{\"name\":\"hand\",\"frame_data\":[{\"fi\":0,\"dI\":0},"
              "{\"fi\":1,\"dI\":5}]}]}]}]}";
    // The prefix of each name is a claim that the test below checks. The particle document is
    // "good-" despite its odd displays, because its armature is still named "knight" and must be
    // registered.
    for (const auto& seed : {std::make_pair("bad-wrong-types", wrongTypes), std::make_pair("bad-deep-nesting", nested),
                             std::make_pair("good-knight-particles", particles)}) {
        std::string bytes = seed.second;
        // For the packed encoding the strings above hold JSON text, which is packed here. A
        // document the packer refuses gives no seed instead of failing the run.
        if (encoding == ArmatureEncoding::Csb) {
            std::string packed;
            if (!packJson(bytes, false, packed)) continue;
            bytes = packed;
        }
        ASSERT_TRUE(writeFile(folder + seed.first, bytes));
    }
}

using ArmatureFuzzSeedsTest = ArmatureReaderTest;

// Reads each seed in the folder, looks for the knight and removes what the seed registered before
// the next one is read. A "bad-" seed has no expected result for the knight, since damage may come
// after the part that describes it; it only has to be read to the end without a crash.
TEST_F(ArmatureFuzzSeedsTest, SeedsReadAsTheyClaim) {
    for (ArmatureEncoding encoding : {ArmatureEncoding::Xml, ArmatureEncoding::Json, ArmatureEncoding::Csb}) {
        SCOPED_TRACE(armatureEncodingName(encoding));
        // Any value of the variable counts, even an empty one, as only its presence is tested.
        // Without it the folder is read as it stands, and the directory iterator throws if the
        // folder does not exist.
        if (std::getenv("STAGE_WRITE_FUZZ_SEEDS") != nullptr) writeArmatureSeeds(encoding);
        int good = 0, bad = 0;
        for (const auto& entry : std::filesystem::directory_iterator(armatureSeedFolder(encoding))) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            // The seed's name doubles as the file name under which its content is registered, so
            // the removal below can find it.
            readArmatureText(encoding, readFile(entry.path().string()), name);
            const bool registered = manager->getArmatureData("knight") != nullptr;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (name.rfind("good-", 0) == 0) {
                EXPECT_TRUE(registered);
                ++good;
            } else {
                ++bad;
            }
            manager->removeArmatureFileInfo(name);
            // Nothing may stay behind: a knight left over from one seed would let the next "good-"
            // seed pass without registering its own.
            EXPECT_TRUE(manager->getArmatureDatas().empty());
        }
        // An empty or half-filled folder would otherwise pass without checking much. Writing makes
        // at least three good seeds (two knights and the particles) and, beside the two cut files,
        // up to two more bad ones.
        EXPECT_GE(good, 2);
        EXPECT_GE(bad, 3);
    }
}

}  // namespace
}  // namespace stage::test

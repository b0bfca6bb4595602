// The seed corpora of the particle fuzz targets: made here (with STAGE_WRITE_FUZZ_SEEDS
// set), and checked here to be what they claim: lists of both emitter modes that load
// with their gzip or zlib images.
#include "ParticleTestSupport.h"
#include "support/TestPaths.h"

#include <cstdlib>

namespace stage::test {
namespace {

// Writes the seed files on request, then loads them through the same calls whether or not they
// were just written. The two list builders start from a still dot, add the values of one emitter
// mode and embed an image made by embedded(), one with gzip and one with zlib. The test compares
// what each file loads as with a table of expected modes and textures, so a changed builder and
// the files on disk have to be kept in step.
const std::string kCorpus = std::string(stage::test::fixturesDir()) + "/../../fuzz/corpus/";

class ParticleFuzzSeedsTest : public DrawingTest {
protected:
    // Builds the text in three steps: PNG, then compression, then Base64, which a loader has to
    // undo in reverse. The checkerboard mixes an opaque colour with a half-transparent one, so
    // alpha is exercised too.
    static std::string embedded(bool gzip) {
        const std::string png = pngBytes(4, 4, [](int x, int y) {
            return (x + y) % 2 ? Color4B(255, 128, 0, 255) : Color4B(0, 64, 255, 128);
        });
        return base64(compressed(png, gzip));
    }

    // Emitter type 1 selects radius mode, which is why the list gives radii and a turning speed in
    // place of gravity.
    static ValueMap radiusList() {
        ValueMap list = stillDotList(30);
        list["configName"] = Value("swirl");
        list["emitterType"] = Value(1);
        list["maxRadius"] = Value(40.5);
        list["maxRadiusVariance"] = Value(5.0);
        list["minRadius"] = Value(2.0);
        list["minRadiusVariance"] = Value(1.0);
        list["rotatePerSecond"] = Value(180.0);
        list["rotatePerSecondVariance"] = Value(20.0);
        list["yCoordFlipped"] = Value(-1);
        list["textureFileName"] = Value("swirl.png");
        list["textureImageData"] = Value(embedded(false));
        return list;
    }

    static ValueMap gravityList() {
        ValueMap list = stillDotList(50);
        list["gravityx"] = Value(3.0);
        list["gravityy"] = Value(-9.5);
        list["speed"] = Value(40.0);
        list["speedVariance"] = Value(10.0);
        list["angleVariance"] = Value(30.0);
        list["radialAcceleration"] = Value(-2.0);
        list["tangentialAcceleration"] = Value(4.0);
        list["rotationIsDir"] = Value(true);
        list["rotationEnd"] = Value(270.0);
        list["textureFileName"] = Value("spark.png");
        list["textureImageData"] = Value(embedded(true));
        return list;
    }
};

TEST_F(ParticleFuzzSeedsTest, SeedsLoadAsTheyClaim) {
    // Writing comes before the checks, so a run that makes new seeds also tests them. Without the
    // variable the files must already exist.
    if (std::getenv("STAGE_WRITE_FUZZ_SEEDS") != nullptr) {
        ASSERT_TRUE(writeList(kCorpus + "particle_list/gravity_gzip.plist", gravityList()));
        ASSERT_TRUE(writeList(kCorpus + "particle_list/radius_zlib.plist", radiusList()));
        ASSERT_TRUE(writeList(kCorpus + "particle_list/empty.plist", ValueMap()));
        ASSERT_TRUE(writeFile(kCorpus + "particle_image_data/gzip.b64", embedded(true)));
        ASSERT_TRUE(writeFile(kCorpus + "particle_image_data/zlib.b64", embedded(false)));
    }
    struct Case {
        const char* file;
        ParticleSystem::EmitterMode mode;
        bool textured;
    };
    // The empty list must still load, in gravity mode and without a texture.
    const Case lists[] = {
        {"gravity_gzip.plist", ParticleSystem::EmitterMode::GRAVITY, true},
        {"radius_zlib.plist", ParticleSystem::EmitterMode::RADIUS, true},
        {"empty.plist", ParticleSystem::EmitterMode::GRAVITY, false},
    };
    for (const Case& c : lists) {
        SCOPED_TRACE(c.file);
        ParticleSystemQuad* system = ParticleSystemQuad::create(kCorpus + "particle_list/" + c.file);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getEmitterMode(), c.mode);
        EXPECT_EQ(system->getTexture() != nullptr, c.textured);
    }
    for (const char* file : {"gzip.b64", "zlib.b64"}) {
        SCOPED_TRACE(file);
        ValueMap list = stillDotList();
        // These seeds hold only the image text, so it is put into an otherwise ordinary list to
        // reach the image loader.
        list["textureImageData"] = Value(readFile(kCorpus + "particle_image_data/" + file));
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        EXPECT_NE(system->getTexture(), nullptr);
    }
}

}  // namespace
}  // namespace stage::test

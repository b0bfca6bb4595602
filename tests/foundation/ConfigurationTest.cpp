/*
 * Exercises the Configuration singleton: the keys built into it, defaults supplied by the caller,
 * and the facts it takes from a driver query when gatherGPUInfo() runs. The fixture destroys the
 * singleton around each test, so a test starts with a fresh object and stored keys do not leak
 * into the next one. Tests that need driver data install a query first, then gather, then compare
 * the typed getters and the string keys with what the query returned. Before gathering, or when no
 * query is installed, the limits read as zero and the support flags as false.
 */
#include "stage/foundation/Configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace stage {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // Other tests in the same process may have left an instance behind. Destroying when there is
    // none is allowed, so this needs no check.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override {
        // The query is kept apart from the instance and survives destroyInstance(), so it has to
        // be removed separately or the next test would still see this driver.
        Configuration::setGLDriverQuery(nullptr);
        Configuration::destroyInstance();
    }

    // Installs a driver that answers with the given extension text.
    static void installDriver(const char* extensions) {
        // The lambda captures the pointer, not the text, so the string must stay alive until the
        // last gatherGPUInfo() call. Callers here pass string literals or a static array.
        Configuration::setGLDriverQuery([extensions] {
            GLDriverFacts facts;
            facts.vendor = "Test Vendor";
            facts.renderer = "test rasteriser";
            facts.version = "OpenGL ES 2.0 test";
            facts.extensions = extensions;
            // The three limits differ from one another, so a mix-up between the keys that report
            // them makes GatheringStoresTheDriverFacts fail.
            facts.maxTextureSize = 8192;
            facts.maxTextureUnits = 32;
            facts.maxSamples = 4;
            return facts;
        });
    }
};

TEST_F(ConfigurationTest, SingletonIsCreatedOnceAndForgottenOnDestroy) {
    Configuration* first = Configuration::getInstance();
    EXPECT_EQ(Configuration::getInstance(), first);
    // The one reference is the singleton's own: two calls to getInstance() have not added to the
    // count, so callers must not release what they get.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    Configuration::destroyInstance();
    Configuration::destroyInstance();  // nothing left to release
    Configuration* second = Configuration::getInstance();
    // Comparing the address with first would prove nothing, since the allocator may hand out the
    // same memory again. A readable build key shows that the new instance was set up.
    EXPECT_EQ(second->getValue("stage.build_type").asString(), "RELEASE");
}

TEST_F(ConfigurationTest, BuildKeysAndDefaults) {
    Configuration* c = Configuration::getInstance();
    struct Case { const char* key; Value::Type type; std::string text; };
    const Case cases[] = {
        {"stage.version", Value::Type::STRING, "stage 3.2"},
        {"stage.compiled_with_profiler", Value::Type::BOOLEAN, "false"},
        {"stage.compiled_with_gl_state_cache", Value::Type::BOOLEAN, "true"},
        {"stage.build_type", Value::Type::STRING, "RELEASE"},
    };
    for (const Case& k : cases) {
        const Value& v = c->getValue(k.key);
        EXPECT_EQ(v.getType(), k.type) << k.key;
        // asString() turns a boolean into the word "true" or "false", so one text column serves
        // both types; the type itself is checked on its own above.
        EXPECT_EQ(v.asString(), k.text) << k.key;
    }

    // Keys nothing stores read as the caller's default, the very object passed in.
    const Value fps(60);
    // Equal addresses show that the default comes back by reference, without a copy. The caller
    // must therefore keep it alive for as long as the result is used.
    EXPECT_EQ(&c->getValue("stage.fps", fps), &fps);
    // The temporary default lives to the end of the full expression, so reading it here is valid.
    // Binding the returned reference to a name would leave it dangling after the statement.
    EXPECT_EQ(c->getValue("stage.fps", Value(60)).asInt(), 60);
    EXPECT_FALSE(c->getValue("stage.display_fps", Value(false)).asBool());
    EXPECT_EQ(c->getValue("stage.gl.projection", Value("3d")).asString(), "3d");
    EXPECT_EQ(c->getValue("stage.texture.pixel_format_for_png", Value("rgba8888")).asString(), "rgba8888");
    EXPECT_TRUE(c->getValue("no.such.key").isNull());
    // A stored value wins over the default, so "DEBUG" is ignored.
    EXPECT_EQ(c->getValue("stage.build_type", Value("DEBUG")).asString(), "RELEASE");
}

TEST_F(ConfigurationTest, SetValueStoresAndReplacesAKey) {
    Configuration* c = Configuration::getInstance();
    c->setValue("stage.texture.pixel_format_for_png", Value("rgba4444"));
    EXPECT_EQ(c->getValue("stage.texture.pixel_format_for_png", Value("rgba8888")).asString(), "rgba4444");
    c->setValue("stage.texture.pixel_format_for_png", Value("rgba5551"));
    // Reading without a default shows that the text comes from the store and not from the caller.
    EXPECT_EQ(c->getValue("stage.texture.pixel_format_for_png").asString(), "rgba5551");
    // Gone with the configuration.
    Configuration::destroyInstance();
    EXPECT_TRUE(Configuration::getInstance()->getValue("stage.texture.pixel_format_for_png").isNull());
}

TEST_F(ConfigurationTest, NothingIsSupportedBeforeGathering) {
    Configuration* c = Configuration::getInstance();
    EXPECT_EQ(c->getMaxTextureSize(), 0);
    // Gathering turns this flag on even when the driver reports no extensions, so false here means
    // that nothing has been gathered yet.
    EXPECT_FALSE(c->supportsNPOT());
    EXPECT_FALSE(c->supportsPVRTC());
    EXPECT_FALSE(c->supportsETC());
    EXPECT_FALSE(c->supportsS3TC());
    EXPECT_FALSE(c->supportsATITC());
    EXPECT_FALSE(c->supportsBGRA8888());
    EXPECT_FALSE(c->supportsShareableVAO());
    EXPECT_FALSE(c->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(c->checkForGLExtension(""));
}

TEST_F(ConfigurationTest, InfoOfAFreshConfigurationListsTheFourBuildKeys) {
    std::string info = Configuration::getInstance()->getInfo();
    ASSERT_EQ(info.substr(0, 3), "\n{\n");
    ASSERT_EQ(info.substr(info.size() - 2), "}\n");
    // Each line is searched for separately, so the test does not depend on the order in which the
    // keys are printed.
    for (const char* line : {"\tstage.version: stage 3.2\n", "\tstage.compiled_with_profiler: false\n",
                             "\tstage.compiled_with_gl_state_cache: true\n", "\tstage.build_type: RELEASE\n"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line;
    }
    // Four key lines plus three framing newlines: one before the opening brace, one after it and
    // one after the closing brace.
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 4 + 3);
}

TEST_F(ConfigurationTest, GatheringWithoutADriverQueryChangesNothing) {
    Configuration* c = Configuration::getInstance();
    // With no query installed the call has nothing to ask and must return quietly, without storing
    // gl.vendor.
    c->gatherGPUInfo();
    EXPECT_EQ(c->getMaxTextureSize(), 0);
    EXPECT_FALSE(c->supportsNPOT());
    EXPECT_TRUE(c->getValue("gl.vendor").isNull());
}

TEST_F(ConfigurationTest, GatheringStoresTheDriverFacts) {
    // The text names two extensions, so S3TC and vertex array objects must read true below and the
    // other extension keys false. NPOT is true without being named.
    static const char kExtensions[] = "GL_EXT_texture_compression_s3tc GL_OES_vertex_array_object";
    installDriver(kExtensions);
    Configuration* c = Configuration::getInstance();
    c->gatherGPUInfo();

    EXPECT_EQ(c->getMaxTextureSize(), 8192);
    EXPECT_TRUE(c->supportsNPOT());
    // The needle runs across the space between two names, so the list is searched as one text and
    // not split. A short needle can therefore match part of a longer extension name.
    EXPECT_TRUE(c->checkForGLExtension("s3tc GL_OES"));  // plain substring
    struct Case { const char* key; std::string text; };
    const Case cases[] = {
        {"gl.vendor", "Test Vendor"},
        {"gl.renderer", "test rasteriser"},
        {"gl.version", "OpenGL ES 2.0 test"},
        {"gl.max_texture_size", "8192"},
        {"gl.max_texture_units", "32"},
        {"gl.max_samples_allowed", "4"},
        {"gl.supports_ETC1", "false"},
        {"gl.supports_S3TC", "true"},
        {"gl.supports_ATITC", "false"},
        {"gl.supports_PVRTC", "false"},
        {"gl.supports_NPOT", "true"},
        {"gl.supports_BGRA8888", "false"},
        {"gl.supports_discard_framebuffer", "false"},
        {"gl.supports_vertex_array_object", "true"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c->getValue(k.key).asString(), k.text) << k.key;
    }
    // The text comparison above cannot tell the integer 8192 from the string "8192", so the stored
    // types are checked here.
    EXPECT_EQ(c->getValue("gl.max_texture_size").getType(), Value::Type::INTEGER);
    EXPECT_EQ(c->getValue("gl.supports_NPOT").getType(), Value::Type::BOOLEAN);

    std::string info = c->getInfo();
    // Four build keys, fourteen gathered keys and three framing newlines make 21.
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 4 + 14 + 3);
    EXPECT_NE(info.find("\tgl.vendor: Test Vendor\n"), std::string::npos);
}

TEST_F(ConfigurationTest, ExtensionTextDecidesEachFlag) {
    struct Case {
        const char* extensions;
        bool pvrtc, s3tc, atitc, bgra, vao;
        // These two are read through their string keys. For ETC1 the key and the getter disagree
        // on purpose: in the fifth row the key is true while supportsETC() stays false.
        bool etc1Key, discardKey;
    };
    // The exact spelling matters. BGRA8888 is recognised under its GL_IMG name, while the GL_EXT
    // name in the last row sets no flag. Vertex array objects count under the GL_APPLE name as
    // well as the GL_OES name used in the test above.
    const Case cases[] = {
        {"", false, false, false, false, false, false, false},
        {"GL_IMG_texture_compression_pvrtc", true, false, false, false, false, false, false},
        {"GL_AMD_compressed_ATC_texture GL_IMG_texture_format_BGRA8888", false, false, true, true, false, false, false},
        {"GL_APPLE_vertex_array_object", false, false, false, false, true, false, false},
        {"GL_OES_compressed_ETC1_RGB8_texture GL_EXT_discard_framebuffer", false, false, false, false, false, true, true},
        {"GL_EXT_texture_format_BGRA8888", false, false, false, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extensions);
        installDriver(k.extensions);
        // The old instance would still hold the previous row's facts, so each row gathers into a
        // new one. The query installed just before is not lost by this.
        Configuration::destroyInstance();
        Configuration* c = Configuration::getInstance();
        c->gatherGPUInfo();
        EXPECT_EQ(c->supportsPVRTC(), k.pvrtc);
        EXPECT_EQ(c->supportsS3TC(), k.s3tc);
        EXPECT_EQ(c->supportsATITC(), k.atitc);
        EXPECT_EQ(c->supportsBGRA8888(), k.bgra);
        EXPECT_EQ(c->supportsShareableVAO(), k.vao);
        EXPECT_FALSE(c->supportsETC());  // always decoded in software
        EXPECT_EQ(c->getValue("gl.supports_ETC1").asBool(), k.etc1Key);
        EXPECT_EQ(c->getValue("gl.supports_discard_framebuffer").asBool(), k.discardKey);
    }
}

TEST_F(ConfigurationTest, MissingDriverStringsReadAsEmpty) {
    Configuration::setGLDriverQuery([] { return GLDriverFacts(); });
    Configuration* c = Configuration::getInstance();
    c->gatherGPUInfo();
    // After gathering, a missing vendor is a stored string; before gathering, the same key reads
    // as null.
    EXPECT_EQ(c->getValue("gl.vendor").getType(), Value::Type::STRING);
    EXPECT_EQ(c->getValue("gl.vendor").asString(), "");
    EXPECT_FALSE(c->checkForGLExtension("vertex_array_object"));
    EXPECT_FALSE(c->supportsShareableVAO());
    EXPECT_TRUE(c->supportsNPOT());
}

}  // namespace
}  // namespace stage

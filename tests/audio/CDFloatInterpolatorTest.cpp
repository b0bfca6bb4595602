/*
 * Checks interpolation curves against a table of worked values, then drives real engine targets
 * through modifiers built on them. A modifier is bound to its target by init() and moved by
 * modify(), which takes the fraction of the run done, so the tests need no clock. The effects are
 * read back from the engine or source, not from the modifier.
 */
#include "audio/AudioEngineHarness.h"
#include "stage/audio/linux/CDFloatInterpolator.h"
#include "stage/audio/linux/CDPropertyModifier.h"
#include "stage/audio/linux/CDSoundSource.h"
#include "stage/foundation/Log.h"

#include <cmath>
#include <limits>

TEST(CDFloatInterpolator, FollowsItsCurves) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    // NaN fails every ordered comparison, so it tests that a bad fraction lands on the end value,
    // 7, instead of spreading into the result.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 0.0f, 2.0f, 0.25f, 0.5f},
        {1, 0.0f, 1.0f, 0.25f, 0.25f * 0.25f * 2.5f},
        {2, 0.0f, 1.0f, 0.0f, 0.0f},
        {2, 0.0f, 1.0f, 0.5f, 0.03025f},
        {2, 0.0f, 1.0f, 1.0f, 1.0f},
        {2, 1.0f, 0.0f, 0.5f, 1.0f - (1.0f - std::pow(2.0f, -5.0f))},
        {0, 3.0f, 7.0f, 1.5f, 7.0f},
        {1, 3.0f, 7.0f, nan, 7.0f},
        {9, 3.0f, 7.0f, 0.5f, 0.0f},
    };
    // Fractions past 1 hold the end value: 1.5 on a run from 3 to 7 gives 7. An unknown type, 9,
    // gives 0 even though 0 lies outside that run.
    for (const Case& c : cases) {
        auto* interpolator = new sound::CDFloatInterpolator();
        interpolator->init(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator->interpolate(c.t), c.expected, 1e-6f) << "type " << c.type << " t " << c.t;
        interpolator->release();
    }
}

using CDPropertyModifierTest = stage::test::audio::EngineFixture;

TEST_F(CDPropertyModifierTest, FadersMoveTheirTargetAndStopItAtTheEnd) {
    auto* fader = new sound::CDSoundEngineFader();
    ASSERT_TRUE(fader->init(engine, 0, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(fader->endValue(), 0.0f);
    // The sound loops, so it cannot run out by itself, and the stopped state checked below must
    // come from the fader.
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.75f);
    // The flag has to be set before the step that reaches 1.0, because that step does the
    // stopping.
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    ALint state = 0;
    alGetSourcei(playing, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
    fader->release();

    sound::CDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    auto* bender = new sound::CDSoundSourcePitchBender();
    ASSERT_TRUE(bender->init(source, 0, 1.0f, 2.0f));
    // Half way from 1 to 2 is 1.5; the panner below covers a span of 2, so 0.75 gives -1 + 0.75 *
    // 2 = 0.5.
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    bender->release();
    auto* panner = new sound::CDSoundSourcePanner();
    ASSERT_TRUE(panner->init(source, 0, -1.0f, 1.0f));
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    panner->release();

    // A modifier refuses a target it cannot move.
    auto* wrong = new sound::CDSoundSourceFader();
    stage::setLogMuted(true);
    EXPECT_FALSE(wrong->init(engine, 0, 0.0f, 1.0f));
    stage::setLogMuted(false);
    // After a refused init there is no usable target, and modify() must still return without harm.
    wrong->modify(0.5f);
    wrong->release();
}

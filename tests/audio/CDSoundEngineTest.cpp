/*
 * Exercises the effects engine through its public calls and checks the results against OpenAL's
 * own source and listener state. Sound ids index a table of buffers, and playSound() takes a
 * source from one source group, answering its id or one of two refusal values. The fixture
 * supplies an engine with buffer 0 already loaded, so tests that need an empty entry use other
 * ids. Later tests fill the table from a loader thread, whose completion is awaited by pumping the
 * main thread.
 */
#include "audio/AudioEngineHarness.h"
#include "stage/audio/linux/AudioNotifications.h"
#include "stage/audio/linux/CDBufferManager.h"
#include "stage/audio/linux/CDSoundSource.h"
#include "stage/foundation/Log.h"
#include "support/MainThreadPump.h"

#include <set>

using namespace stage::test::audio;
using sound::kCDNoSourceAvailable;
using sound::kCDSoundNotPlayed;

namespace {
ALint effectSourceState(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
}  // namespace

using CDSoundEngineTest = EngineFixture;

TEST_F(CDSoundEngineTest, StartsWithThirtyTwoSourcesInOneGroupAndAWorkingGain) {
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_NE(engine->openALContext(), nullptr);
}

TEST_F(CDSoundEngineTest, TheThirtyThirdOverlappingEffectCutsOffTheFirst) {
    std::vector<ALuint> ids;
    // Looping keeps every sound alive, so no source becomes free by itself and the 33rd request
    // meets 32 busy ones.
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    const std::set<ALuint> first32(ids.begin(), ids.begin() + 32);
    // A set of 32 ids means that no source was handed out twice before the group was used up.
    EXPECT_EQ(first32.size(), 32u);
    EXPECT_EQ(first32.count(kCDSoundNotPlayed) + first32.count(kCDNoSourceAvailable), 0u);
    // In an interruptible group the oldest start gives way: request 33 gets the source of request
    // 1, which then plays the new sound.
    EXPECT_EQ(ids[32], ids[0]);
    EXPECT_EQ(effectSourceState(ids[0]), AL_PLAYING);
}

TEST_F(CDSoundEngineTest, AFullNonInterruptibleGroupAnswersNoSource) {
    // The sizes add up to 2 + 30 = 32, the whole stock of sources; a small first group can be
    // filled with two sounds.
    const int sizes[] = {2, 30};
    engine->defineSourceGroups(sizes, 2);
    ASSERT_EQ(engine->sourceGroupTotal(), 2);
    // Without this a third sound would cut off the first, as in the test above, and not be
    // refused.
    engine->setSourceGroupNonInterruptible(0, true);
    const ALuint a = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint b = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_NE(a, b);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kCDNoSourceAvailable);
    // The other group is not touched, and a stopped member is free again.
    EXPECT_NE(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true), kCDNoSourceAvailable);
    engine->stopSound(b);
    // b is the one idle member of the group, so the answer must be exactly b.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), b);
    // Only groups 0 and 1 exist. An unknown group answers "not played", which is a different
    // refusal from a group that is full.
    EXPECT_EQ(engine->playSound(0, 7, 1.0f, 0.0f, 1.0f, true), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, AHeldSourceIsNeverHandedOutUntilItsHolderGoes) {
    sound::CDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    // The retain has to come before the pool is cleared, or the source could go with the pool's
    // reference. After the clearing, the release() below is what ends the hold.
    held->retain();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->pitch(), 1.0f);
    const ALuint heldId = held->sourceId();
    // With one source held, 31 remain. Seventy starts go round them more than twice (2 * 31 = 62),
    // so a held source would have had its turn if it were still offered.
    for (int i = 0; i < 70; ++i) EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), heldId);
    held->release();
    bool handedOut = false;
    // Thirty-two starts cover one full round of the group. Once the source has turned up, the ||
    // skips further playSound() calls.
    for (int i = 0; i < 32; ++i) handedOut = handedOut || engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true) == heldId;
    EXPECT_TRUE(handedOut);
}

TEST_F(CDSoundEngineTest, ABlockedGroupAnswersNothingPlayed) {
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Passing true blocks the group, whatever the name suggests: its playing sound stops and new
    // ones are refused until false is passed.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_NE(effectSourceState(playing), AL_PLAYING);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, NothingPlaysWhenDisabledOrTheBufferIsNotLoaded) {
    // Three kinds of unusable id: 1 is inside the table but empty, -1 is below it and 5000 is
    // beyond its 64 entries. All give the same answer.
    EXPECT_EQ(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    EXPECT_EQ(engine->playSound(-1, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    EXPECT_EQ(engine->playSound(5000, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Disabling does two things: it stops what is playing and refuses new sounds. Buffers stay
    // loaded, so enabling again is enough to play sound 0.
    engine->setEnabled(false);
    EXPECT_NE(effectSourceState(playing), AL_PLAYING);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    engine->setEnabled(true);
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, BadSourceGroupDefinitionsAreRefused) {
    stage::setLogMuted(true);
    // The sizes fail for a negative entry, for totals of 40 and 33 against 32 sources, and for a
    // negative entry hidden in an acceptable total: 16 - 16 + 16 = 16. Checking the total alone
    // would let the last one through.
    const std::vector<std::vector<int>> refused = {{-1, 5}, {20, 20}, {33}, {16, -16, 16}};
    for (const auto& sizes : refused) {
        engine->defineSourceGroups(sizes.data(), int(sizes.size()));
        // A refused definition must leave the earlier grouping as it was, not half replaced.
        EXPECT_EQ(engine->sourceGroupTotal(), 1) << sizes.size();
    }
    stage::setLogMuted(false);
    // Group 0 still holds all 32 sources.
    std::set<ALuint> ids;
    // Looping sounds keep their sources, so 32 different ids show that the refused calls took no
    // source out of the group.
    for (int i = 0; i < 32; ++i) ids.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(ids.size(), 32u);
    // Entries that are not numbers count as 0.
    engine->defineSourceGroups(stage::ValueVector{stage::Value(4), stage::Value("x"), stage::Value(2.0f)});
    ASSERT_EQ(engine->sourceGroupTotal(), 3);
    // The list reads as sizes 4, 0 and 2. Group 1 exists but is empty, so it answers "no source"
    // and not "not played"; the float 2.0 counts as two sources for group 2.
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kCDNoSourceAvailable);
    EXPECT_NE(engine->playSound(0, 2, 1.0f, 0.0f, 1.0f, false), kCDNoSourceAvailable);
}

TEST_F(CDSoundEngineTest, HighIdsGrowTheTableInStepsOfSixteen) {
    // Ids 0 to 63 fit the first 64 entries. Id 64 adds one step, 64 + 16 = 80; id 100 then needs
    // two more, 80 + 32 = 112.
    EXPECT_TRUE(engine->loadBuffer(64, effect));
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_TRUE(engine->loadBuffer(100, effect));
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_TRUE(engine->validateBufferId(100));
    // Growing only makes room: entry 99 came with the same growth as 100 but holds no sound.
    EXPECT_FALSE(engine->validateBufferId(99));
    EXPECT_FALSE(engine->loadBuffer(-1, effect));
}

TEST_F(CDSoundEngineTest, DurationsFollowTheFormat) {
    std::string eight(400, '\x80');
    WaveSpec spec;
    spec.channels = 2;
    spec.bits = 8;
    spec.rate = 11025;
    ASSERT_TRUE(stage::test::writeFile(dir.file("eight.wav"), waveBytes(spec, eight)));
    ASSERT_TRUE(engine->loadBuffer(1, dir.file("eight.wav")));
    // Stereo at 8 bits takes 2 bytes a frame, so 400 bytes are 200 frames, and 200 / 11025 is
    // about 0.018 s. Forgetting the channel count or the sample width would give another length.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 0.5f * 400 / 11025);
    EXPECT_EQ(engine->bufferSizeInBytes(1), 400);
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 11025);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 1.0f);  // 22050 mono 16-bit frames
    // Queries answer -1 both for an empty entry, 2, and for an id outside the table, -3, so
    // callers must check before doing sums with the result.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(2), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(-3), -1);
}

TEST_F(CDSoundEngineTest, UnloadingDetachesItsSourcesAndEmptiesTheEntry) {
    // The loop keeps the sound going until the unload, so the state checked afterwards is the
    // unload's doing.
    const ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(effectSourceState(source), AL_PLAYING);
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_NE(effectSourceState(source), AL_PLAYING);
    // Starting from -1 shows that the query really wrote a value; 0 is OpenAL's name for no
    // buffer. OpenAL refuses to delete a buffer that is still attached to a source, hence the
    // detaching.
    ALint attached = -1;
    alGetSourcei(source, AL_BUFFER, &attached);
    EXPECT_EQ(attached, 0);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    EXPECT_FALSE(engine->unloadBuffer(500));
    // An emptied entry can be filled again under the same id.
    EXPECT_TRUE(engine->loadBuffer(0, effect));
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, FillingWithoutDataMarksTheEntryFailed) {
    // The size and rate are plausible, so the null data alone causes the refusal.
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, AL_FORMAT_MONO16, 100, 22050));
    EXPECT_FALSE(engine->validateBufferId(3));
    stage::setLogMuted(true);
    // The file begins like a WAV but has no readable format or samples after that, so it gets past
    // a check of the first bytes only.
    ASSERT_TRUE(stage::test::writeFile(dir.file("bad.wav"), "RIFF????WAVEjunk"));
    EXPECT_FALSE(engine->loadBuffer(4, dir.file("bad.wav")));
    stage::setLogMuted(false);
    EXPECT_EQ(engine->playSound(4, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
}

TEST_F(CDSoundEngineTest, MutingAfterAMasterGainRestoresIt) {
    engine->setMasterGain(0.5f);
    // Muting acts on the listener and leaves the stored gain alone: masterGain() still answers 0.5
    // while OpenAL's listener is at 0.
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    ALfloat listener = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    engine->setMasterGain(0.25f);  // kept for the unmute
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
}

TEST_F(CDSoundEngineTest, SoundSourcesCarryPitchPanGainLoopingAndMute) {
    sound::CDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setPitch(1.5f);
    source->setPan(-0.5f);
    source->setGain(0.75f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    EXPECT_TRUE(source->looping());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
    // gain() reports the stored value while muted, so code that reads it and sets it back does not
    // lose the level.
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    // The source loops and was playing, so it is the disabling that stops it; play() then refuses
    // as well.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
}

TEST_F(CDSoundEngineTest, AsynchronousLoadingReportsProgressAndCompletion) {
    const std::string second = writeSquareEffect(dir, "second.wav", 1000);
    ASSERT_TRUE(stage::test::writeFile(dir.file("broken.ogg"), "not audio"));
    stage::Vector<sound::CDBufferLoadRequest*> requests;
    // Id 70 lies beyond the 64 entries and its file cannot be decoded. The table still grows to 80
    // for it, and the entry stays unusable.
    const std::vector<std::pair<int, std::string>> files = {{1, effect}, {2, second}, {70, dir.file("broken.ogg")}};
    for (const auto& file : files) {
        auto* request = new sound::CDBufferLoadRequest();
        request->init(file.first, file.second);
        requests.pushBack(request);
        // The vector keeps its own reference, so the one from new is given up here and the request
        // lives as long as the list does.
        request->release();
    }
    bool completed = false;
    // Observing before the load starts means that the notice cannot be missed. The lambda refers
    // to a local, so the observer is removed before the test returns.
    sound::AudioNotifications::addObserver(sound::kCDN_AsynchLoadComplete, [&] { completed = true; });
    stage::setLogMuted(true);
    engine->loadBuffersAsynchronously(requests);
    EXPECT_TRUE(stage::test::pumpMainThreadUntil([&] { return completed; }));
    stage::setLogMuted(false);
    sound::AudioNotifications::removeObservers(sound::kCDN_AsynchLoadComplete);
    // Progress counts requests dealt with, not successes: it reaches 1 although one of the three
    // files failed.
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(2));
    EXPECT_FALSE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
}

TEST_F(CDSoundEngineTest, BufferManagerGivesIdsPerPathAndReusesFreedOnes) {
    auto* manager = new sound::CDBufferManager();
    ASSERT_TRUE(manager->initWithEngine(engine));
    const std::string a = writeSquareEffect(dir, "a.wav", 500);
    const std::string b = writeSquareEffect(dir, "b.wav", 500);
    const std::string c = writeSquareEffect(dir, "c.wav", 500);
    // With false the manager only looks the path up: an unknown file answers -1 and is not loaded.
    EXPECT_EQ(manager->bufferForFile(a, false), -1);
    // Entry 0 may still hold the fixture's sound, so validity alone proves nothing. It must not
    // hold a.wav, whose 500 mono 16-bit frames take 1000 bytes.
    EXPECT_FALSE(engine->validateBufferId(0) && engine->bufferSizeInBytes(0) == 1000);
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    EXPECT_EQ(manager->bufferForFile(b, true), 1);
    // Asking again for a known path gives the same id, not a second copy.
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    manager->releaseBufferForFile(a);
    EXPECT_FALSE(engine->validateBufferId(0));
    // The freed id 0 goes out before the unused id 2, which keeps the table from growing with each
    // swap of files.
    EXPECT_EQ(manager->bufferForFile(c, true), 0);
    stage::setLogMuted(true);
    EXPECT_EQ(manager->bufferForFile(dir.file("missing.wav"), true), -1);
    stage::setLogMuted(false);
    // The id the failed file took is the next one handed out.
    EXPECT_EQ(manager->bufferForFile(a, true), 2);
    manager->release();
}

// A device that opens but gives no context is no device: nothing plays, no buffer is read.
TEST(CDSoundEngineNoContext, ADeviceWithoutAContextIsNotFunctioning) {
    stage::setLogMuted(true);
    sound::CDSoundEngine::useLoopbackDevice(100);  // below any mixing rate: no context
    auto* engine = new sound::CDSoundEngine();
    // init() succeeds even without a context. Callers learn of the failure from functioning(), and
    // the calls below must all cope with it.
    EXPECT_TRUE(engine->init());
    // The setting belongs to the class and outlasts this engine, so it is put back before the
    // checks begin.
    sound::CDSoundEngine::useLoopbackDevice(0);
    stage::setLogMuted(false);
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundNotPlayed);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // Eight samples are room for four stereo frames; none is rendered.
    int16_t out[8];
    EXPECT_EQ(engine->renderLoopback(out, 4), 0);
    engine->release();
}

// The loader grows and fills the table on its thread while effects play and the table is
// read here: every read takes the buffer lock (a race shows under the sanitizers).
TEST_F(CDSoundEngineTest, PlayingWhileTheLoaderGrowsTheTableIsSafe) {
    stage::Vector<sound::CDBufferLoadRequest*> requests;
    // The ids run 60, 77, 94 and so on to 383, twenty in all. They start inside the first 64
    // entries and then force growth again and again while the main thread reads.
    for (int id = 60; id < 400; id += 17) {
        auto* request = new sound::CDBufferLoadRequest();
        request->init(id, effect);
        requests.pushBack(request);
        request->release();
    }
    bool completed = false;
    sound::AudioNotifications::addObserver(sound::kCDN_AsynchLoadComplete, [&] { completed = true; });
    engine->loadBuffersAsynchronously(requests);
    int played = 0;
    // The condition is evaluated repeatedly while waiting, so each check also plays a sound and
    // reads three entries that the loader is filling: 77, 94 and 111 are all in the list above.
    EXPECT_TRUE(stage::test::pumpMainThreadUntil([&] {
        // Real source ids lie below kCDSoundNotPlayed, so the comparison adds 1 for each sound
        // that started.
        played += engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false) < kCDSoundNotPlayed;
        engine->validateBufferId(77);
        engine->bufferDurationInSeconds(94);
        engine->bufferSizeInBytes(111);
        return completed;
    }));
    sound::AudioNotifications::removeObservers(sound::kCDN_AsynchLoadComplete);
    EXPECT_GT(played, 0);
    EXPECT_EQ(engine->bufferTotal(), 384);  // the last id, 383, in steps of 16
    for (int id = 60; id < 400; id += 17) EXPECT_TRUE(engine->validateBufferId(id)) << id;
}

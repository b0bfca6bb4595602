#include "SbiTestSupport.h"
#include "audio/AudioFixtures.h"
#include "stage/actions/ActionManager.h"
#include "stage/actions/CallFunc.h"
#include "stage/actions/DelayTime.h"
#include "stage/actions/EaseBack.h"
#include "stage/actions/EaseBounce.h"
#include "stage/actions/EaseElastic.h"
#include "stage/actions/EaseRate.h"
#include "stage/actions/Move.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/Sequence.h"
#include "stage/audio/SimpleAudioEngine.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/audio/linux/SimpleAudioEnginePlatform.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBAnimationManagerDelegate.h"
#include "stage/builder/SBEaseInstant.h"
#include "stage/builder/SBRotateTo.h"
#include "stage/builder/SBSelectorResolver.h"
#include "stage/builder/SBSetSpriteFrame.h"
#include "stage/builder/SBSoundEffect.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Director.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace stage::test {
namespace {

using builder::SBAnimationManager;
using builder::SBKeyframe;
using W = SbiWriter;

constexpr int kPositionType = 0;
constexpr int kScaleType = 4;
constexpr int kDegreesType = 5;
constexpr int kCheckType = 9;

// Documents whose timelines play on the director's action manager, stepped by hand: the
// first tick starts every action at time 0, each later step adds its seconds.
class SbiTimeline : public SbiTest {
protected:
    void TearDown() override {
        for (Node* node : _entered) node->onExit();
        actions()->removeAllActions();
    }

    // Nodes run actions only while they are in a running scene: this stands in for one.
    Node* live(Node* node) {
        if (node && !node->isRunning()) {
            node->onEnter();
            _entered.pushBack(node);
        }
        return node;
    }
    Node* read(W& w, Ref* owner = nullptr) { return live(SbiTest::read(w, owner)); }

    static ActionManager* actions() { return Director::getInstance()->getActionManager(); }
    static SBAnimationManager* managerOf(Node* node) { return static_cast<SBAnimationManager*>(node->getUserObject()); }
    // Runs a sequence and takes the first tick.
    static void start(SBAnimationManager* manager, int id, float tween = 0.0f) {
        manager->runAnimationsForSequenceIdTweenDuration(id, tween);
        actions()->update(0.0f);
    }
    static void step(float seconds) { actions()->update(seconds); }

    // A document whose root moves along x with the given keyframes.
    static W movingRoot(std::vector<W::Keyframe> keyframes, float duration = 3.0f) {
        W w;
        w.sequences = {{duration, "move", 0, -1, {}, {}}};
        W::Timeline timeline;
        timeline.properties = {{"position", kPositionType, std::move(keyframes)}};
        w.root.timelines = {timeline};
        w.root.properties = {{0, "position", 0, W::position(0, 0)}};
        return w;
    }

    SbiLogCapture log;

private:
    Vector<Node*> _entered;
};

TEST_F(SbiTimeline, EasedMoveWaitsForItsFirstKeyframe) {
    W w = movingRoot({{1.0f, 2, 2.0f, W::point(0, 0)}, {3.0f, 1, 0, W::point(100, 0)}});
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    root->setPosition(40, 0);
    start(managerOf(root), 0);
    EXPECT_FLOAT_EQ(root->getPositionX(), 0.0f);  // on its first keyframe at once
    step(0.5f);
    EXPECT_FLOAT_EQ(root->getPositionX(), 0.0f);
    step(0.5f);
    EXPECT_FLOAT_EQ(root->getPositionX(), 0.0f);
    step(1.0f);
    EXPECT_NEAR(root->getPositionX(), 25.0f, 1e-3f);  // (1/2)^2 of the way
    step(1.0f);
    EXPECT_FLOAT_EQ(root->getPositionX(), 100.0f);
    EXPECT_EQ(managerOf(root)->getRunningSequence(), nullptr);
    EXPECT_EQ(managerOf(root)->getLastCompletedSequenceName(), "move");
}

TEST_F(SbiTimeline, UnknownEasingRunsUneased) {
    W w = movingRoot({{0.0f, 20, 0, W::point(0, 0)}, {2.0f, 1, 0, W::point(100, 0)}});
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    start(managerOf(root), 0);
    step(1.0f);
    EXPECT_NEAR(root->getPositionX(), 50.0f, 1e-3f);
    EXPECT_NE(log.all().find("SBReader: Unkown easing type 20"), std::string::npos) << log.all();
}

// An owner that resolves the callback "onCue" and notes when it is called.
class CueOwner : public Ref, public builder::SBSelectorResolver {
public:
    builder::SEL_MenuHandler resolveMenuItemHandler(Ref*, const char*) override { return nullptr; }
    extension::Control::Handler resolveControlHandler(Ref*, const char*) override { return nullptr; }
    builder::SEL_CallFuncN resolveCallFuncHandler(Ref*, const char* name) override {
        return std::string(name) == "onCue" ? static_cast<builder::SEL_CallFuncN>(&CueOwner::onCue) : nullptr;
    }
    void onCue(Node* node) {
        ++calls;
        calledOn = node;
    }
    int calls = 0;
    Node* calledOn = nullptr;
};

TEST_F(SbiTimeline, TweenShiftsKeyframesButNotCallbacks) {
    W w = movingRoot({{1.0f, 1, 0, W::point(0, 0)}, {3.0f, 1, 0, W::point(100, 0)}});
    w.sequences[0].callbacks = {{0.5f, "onCue", 2}, {0.6f, "noSuchHandler", 2}};
    auto* owner = new CueOwner();
    owner->autorelease();
    Node* root = read(w, owner);
    ASSERT_NE(root, nullptr);
    root->setPosition(50, 0);
    start(managerOf(root), 0, 1.0f);
    step(0.25f);
    EXPECT_EQ(owner->calls, 0);
    step(0.25f);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_EQ(owner->calledOn, root);
    EXPECT_NEAR(root->getPositionX(), 25.0f, 1e-3f);  // halfway through the tween to the first keyframe
    step(0.5f);
    EXPECT_NEAR(root->getPositionX(), 0.0f, 1e-3f);
    step(1.0f);
    EXPECT_NEAR(root->getPositionX(), 0.0f, 1e-3f);  // the move starts at 2 s
    step(1.0f);
    EXPECT_NEAR(root->getPositionX(), 50.0f, 1e-3f);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_NE(managerOf(root)->getRunningSequence(), nullptr);  // sequence and tween: 4 s
    step(1.0f);
    EXPECT_EQ(managerOf(root)->getRunningSequence(), nullptr);
}

TEST_F(SbiTimeline, ScriptCallbackKeyframesCallTheLastFunctionSet) {
    W w;
    w.jsControlled = true;
    w.sequences = {{1.0f, "cue", 0, -1, {{0.5f, "hit", 1}}, {}}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    int first = 0, second = 0;
    manager->setCallFunc(CallFunc::create([&first] { ++first; }), "1:hit");
    manager->setCallFunc(CallFunc::create([&second] { ++second; }), "1:hit");
    start(manager, 0);
    step(0.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// A delegate that notes the names of the sequences completed.
class CompletionNames : public Ref, public builder::SBAnimationManagerDelegate {
public:
    void animationSequenceCompleted(const char* name) override { heard.emplace_back(name); }
    std::vector<std::string> heard;
};

// A reader may outlive the document it read, and a script may take the manager from its
// root while a sequence runs: neither leaves anything pointing at freed memory (the
// sanitizer build reports it), also when a sequence is run after that.
TEST_F(SbiTimeline, ManagersOutliveNeitherTheirRootNorTheirCompletionCall) {
    W w = movingRoot({{0.0f, 1, 0, W::point(0, 0)}, {1.0f, 1, 0, W::point(10, 0)}}, 1.0f);
    auto* kept = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    Node* gone = kept->readNodeGraphFromData(sbiData(w.build()), nullptr, Size(200, 100));
    ASSERT_NE(gone, nullptr);
    gone->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    gone->release();  // the root goes first
    // Its manager forgets it: a run finds no root and no node to animate.
    kept->getAnimationManager()->runAnimationsForSequenceNamed("move");
    EXPECT_EQ(kept->getAnimationManager()->getRootNode(), nullptr);
    EXPECT_EQ(kept->getAnimationManager()->getNodeSequences(gone), nullptr);
    kept->release();  // then the reader, whose manager animated that root

    // The manager leaves the root while its sequence runs: the completion still finds it,
    // and so does the run a script asks of it then (stopping the root's actions let go of
    // the last hold on the manager).
    for (bool runAgain : {false, true}) {
        SCOPED_TRACE(runAgain ? "run again" : "run once");
        Node* root = read(w);
        ASSERT_NE(root, nullptr);
        SBAnimationManager* manager = managerOf(root);
        auto* log = new CompletionNames();  // ours: the manager goes after its completion call
        manager->setDelegate(log);
        start(manager, 0);
        root->setUserObject(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();  // and the reader goes
        reader = nullptr;
        if (runAgain) {
            step(0.5f);
            start(manager, 0);
        }
        step(1.0f);
        step(0.0f);
        EXPECT_EQ(log->heard, std::vector<std::string>{"move"});
        EXPECT_FLOAT_EQ(root->getPositionX(), 10.0f);
        log->release();
    }
}

// A delegate that notes each completion with the sequence running at that moment.
class CompletionLog : public Ref, public builder::SBAnimationManagerDelegate {
public:
    explicit CompletionLog(SBAnimationManager* manager) : _manager(manager) {}
    void animationSequenceCompleted(const char* name) override {
        const char* running = _manager->getRunningSequenceName();
        heard.push_back(std::string(name) + " while " + (running ? running : "none") + ", last " +
                        _manager->getLastCompletedSequenceName());
    }
    std::vector<std::string> heard;

private:
    SBAnimationManager* _manager;
};

TEST_F(SbiTimeline, ChainedSequenceStartsBeforeTheDelegateHears) {
    W w;
    w.sequences = {{1.0f, "first", 0, 1, {}, {}}, {2.0f, "second", 1, -1, {}, {}}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    auto* delegate = new CompletionLog(manager);
    manager->setDelegate(delegate);
    delegate->release();  // the manager keeps it
    start(manager, 0);
    step(1.0f);
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"first while second, last first"});
    step(0.0f);
    step(2.0f);
    EXPECT_EQ(delegate->heard.back(), "second while none, last second");
}

// A sequence "a" of a second with keyframes of one kind at the given times, chained on to
// "b" (1) or alone (-1), played in the given frames; its callbacks a script's or the
// owner's, and with jump a callback at its end that runs "c".
struct EndCase {
    int chained;
    std::vector<float> times;
    std::vector<float> frames;
    bool script = false;
    bool jump = false;

    std::string describe(const char* kind) const {
        return std::string(chained == -1 ? "alone, " : "chained, ") + (script ? "a script's, " : "") +
               (jump ? "a callback at the end runs c, " : "") + std::to_string(times.size()) + " " + kind +
               ", last at " + std::to_string(times.back());
    }
};

// Delays that add up to a hair past the end, in frames of a sixtieth.
const std::vector<float> kSixtieths(61, 1.0f / 60);

// Callback keyframes are called at their time whatever follows: one at the very end of a
// sequence that chains on to another too (the chained sequence used to stop it uncalled).
TEST_F(SbiTimeline, CallbackKeyframesAreCalledAtTheirTimeWhateverFollows) {
    const EndCase cases[] = {
        {1, {1.0f}, {1.0f}},
        {1, {1.0f}, {0.5f, 0.5f}},
        {-1, {1.0f}, {1.0f}},
        {1, {0.5f}, {1.0f}},
        {1, {1.0f}, {1.0f}, true},
        {-1, {1.0f}, {0.25f, 0.75f}, true},
        {1, {0.5f}, {0.5f, 0.5f}, true},
        {1, {0.1f, 0.3f, 0.7f, 1.0f}, kSixtieths, true},
        {1, {0.2f, 0.2f, 1.0f}, kSixtieths},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.describe("callbacks"));
        W w;
        w.jsControlled = c.script;
        std::vector<W::Callback> callbacks;
        for (float time : c.times) callbacks.push_back({time, "onCue", c.script ? 1 : 2});
        w.sequences = {{1.0f, "a", 0, c.chained, callbacks, {}}, {1.0f, "b", 1, -1, {}, {}}};
        auto* owner = new CueOwner();
        owner->autorelease();
        Node* root = read(w, owner);
        ASSERT_NE(root, nullptr);
        SBAnimationManager* manager = managerOf(root);
        int calls = 0;
        manager->setCallFunc(CallFunc::create([&calls] { ++calls; }), "1:onCue");
        start(manager, 0);
        for (float frame : c.frames) step(frame);
        const int called = c.script ? calls : owner->calls;
        EXPECT_EQ(called, static_cast<int>(c.times.size()));
        EXPECT_STREQ(manager->getRunningSequenceName(), c.chained == -1 ? nullptr : "b");
        EXPECT_EQ(manager->getLastCompletedSequenceName(), "a");
        step(0.5f);
        step(1.0f);
        EXPECT_EQ(c.script ? calls : owner->calls, static_cast<int>(c.times.size())) << "called once each";
    }
}

// A timeline's sound keyframes heard through a loopback mix: every effect played since the
// last hearing starts at the same sample of the next render, so the loudness of the mix
// counts them.
class SbiTimelineHeard : public SbiTimeline {
protected:
    static constexpr int kMixRate = 44100;

    void SetUp() override {
        SbiTimeline::SetUp();
        sound::CDSoundEngine::useLoopbackDevice(kMixRate);
        sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
        _engine = sound::SimpleAudioEnginePlatform::sharedEngine()->soundEngine();
        ASSERT_TRUE(_engine->functioning());
        // A quiet square wave, a second long: four at once stay well clear of clipping.
        audio::WaveSpec spec;
        tone = _dir.file("tone.wav");
        writeFile(tone, audio::waveBytes(spec, audio::int16Bytes(audio::squareWave(22050, 50, 2000))));
        ASSERT_LT(audio->playEffect(tone.c_str()), sound::kCDSoundNotPlayed);
        _one = loudness();
        ASSERT_GT(_one, 100.0);
    }
    void TearDown() override {
        sound::SimpleAudioEngine::end();
        sound::CDSoundEngine::useLoopbackDevice(0);
        SbiTimeline::TearDown();
    }

    // The effects played since the last call, stopped once heard.
    int heard() { return static_cast<int>(std::lround(loudness() / _one)); }

    std::string tone;

private:
    double loudness() {
        std::vector<int16_t> mix(4096 * 2);
        EXPECT_EQ(_engine->renderLoopback(mix.data(), 4096), 4096);
        sound::SimpleAudioEngine::getInstance()->stopAllEffects();
        // A stop ramps down over a render or two.
        std::vector<int16_t> rest(1024 * 2);
        for (int i = 0; i < 3; ++i) _engine->renderLoopback(rest.data(), 1024);
        return audio::channelRms(mix, 0, 512);
    }

    TempDir _dir;
    sound::CDSoundEngine* _engine = nullptr;
    double _one = 0;
};

// Sound keyframes play at their time whatever follows: one at the very end of a sequence
// that chains on to another too, and one there when a callback at the end runs another
// sequence (either used to stop it unplayed).
TEST_F(SbiTimelineHeard, SoundKeyframesPlayAtTheirTimeWhateverFollows) {
    const EndCase cases[] = {
        {1, {1.0f}, {1.0f}},
        {1, {1.0f}, {0.5f, 0.5f}},
        {-1, {1.0f}, {1.0f}},
        {1, {0.5f}, {1.0f}},
        {1, {0.25f, 1.0f}, {0.25f, 0.75f}},
        {1, {1.0f}, {1.0f}, true, true},
        {-1, {0.5f, 1.0f}, {0.5f, 0.5f}, true, true},
        {1, {0.1f, 0.3f, 0.7f, 1.0f}, kSixtieths},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.describe("sounds"));
        W w;
        w.jsControlled = true;
        std::vector<W::Sound> sounds;
        for (float time : c.times) sounds.push_back({time, tone, 1, 0, 1});
        std::vector<W::Callback> callbacks;
        if (c.jump) callbacks.push_back({1.0f, "jump", 1});
        w.sequences = {{1.0f, "a", 0, c.chained, callbacks, sounds}, {1.0f, "b", 1, -1, {}, {}},
                       {2.0f, "c", 2, -1, {}, {}}};
        Node* root = read(w);
        ASSERT_NE(root, nullptr);
        SBAnimationManager* manager = managerOf(root);
        manager->setCallFunc(CallFunc::create([manager] { manager->runAnimationsForSequenceNamed("c"); }), "1:jump");
        start(manager, 0);
        for (float frame : c.frames) step(frame);
        EXPECT_EQ(heard(), static_cast<int>(c.times.size()));
        EXPECT_STREQ(manager->getRunningSequenceName(), c.jump ? "c" : c.chained == -1 ? nullptr : "b");
        step(0.5f);
        step(1.0f);
        EXPECT_EQ(heard(), 0) << "played once each";
    }
}

// Property keyframes at the very end of a sequence that chains on to another leave their
// value, also on nodes whose actions come after the completion call in the frame (as those
// of a chained sequence do after a frame of no time, such as the one after a pause), in
// whichever order the nodes are visited. A value the file does not set stays as the
// sequence left it.
TEST_F(SbiTimeline, PropertyKeyframesAtTheEndLeaveTheirValueWhateverFollows) {
    const int kOpacityType = 12;
    struct Case {
        int animated;
        bool root;
        std::vector<float> frames;
    } cases[] = {
        {0, false, {1.0f}}, {0, true, {1.0f}}, {0, true, {0.5f, 0.5f}},
        // A chained sequence takes its first tick in the frame after it starts.
        {1, false, {1.0f, 0.0f, 1.0f}}, {1, false, {1.0f, 0.0f, 0.5f, 0.5f}}, {1, true, {1.0f, 0.0f, 0.75f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sequence " + std::to_string(c.animated) + (c.root ? ", the root too, " : ", ") +
                     std::to_string(c.frames.size()) + " frames");
        W w;
        w.sequences = {{1.0f, "a", 0, 1, {}, {}}, {1.0f, "b", 1, 2, {}, {}}, {1.0f, "c", 2, -1, {}, {}}};
        W::Timeline timeline;
        timeline.sequenceId = c.animated;
        timeline.properties = {
            {"visible", kCheckType, {{0.0f, 1, 0, W::check(true)}, {1.0f, 1, 0, W::check(false)}}},
            {"opacity", kOpacityType, {{0.0f, 1, 0, W::byte(255)}, {1.0f, 1, 0, W::byte(55)}}},
        };
        W::Node child;
        child.timelines = {timeline};
        w.root.children = std::vector<W::Node>(12, child);
        if (c.root) w.root.timelines = {timeline};
        Node* root = read(w);
        ASSERT_NE(root, nullptr);
        SBAnimationManager* manager = managerOf(root);
        start(manager, 0);
        for (float frame : c.frames) step(frame);
        ASSERT_STREQ(manager->getRunningSequenceName(), c.animated == 0 ? "b" : "c");
        Vector<Node*> nodes = root->getChildren();
        if (c.root) nodes.pushBack(root);
        int left = 0;
        for (Node* node : nodes) left += !node->isVisible() && node->getOpacity() == 55;
        EXPECT_EQ(left, nodes.size()) << "nodes left on the last keyframe's values";
    }
}

// A callback at the very end that runs a sequence itself replaces the chained one; the
// sequence it ends is completed all the same.
TEST_F(SbiTimeline, CallbackAtTheEndThatRunsASequenceReplacesTheChainedOne) {
    W w;
    w.jsControlled = true;
    w.sequences = {{1.0f, "a", 0, 1, {{1.0f, "jump", 1}}, {}}, {1.0f, "b", 1, -1, {}, {}}, {2.0f, "c", 2, -1, {}, {}}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    auto* delegate = new CompletionLog(manager);
    manager->setDelegate(delegate);
    delegate->release();
    manager->setCallFunc(CallFunc::create([manager] { manager->runAnimationsForSequenceNamed("c"); }), "1:jump");
    start(manager, 0);
    step(1.0f);
    EXPECT_STREQ(manager->getRunningSequenceName(), "c");
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"a while c, last a"});
}

// An owner node that resolves "onCue" and notes when it goes.
class CueNode : public Node, public builder::SBSelectorResolver {
public:
    explicit CueNode(bool* gone) : _gone(gone) {}
    ~CueNode() override { *_gone = true; }
    builder::SEL_MenuHandler resolveMenuItemHandler(Ref*, const char*) override { return nullptr; }
    extension::Control::Handler resolveControlHandler(Ref*, const char*) override { return nullptr; }
    builder::SEL_CallFuncN resolveCallFuncHandler(Ref*, const char* name) override {
        return std::string(name) == "onCue" ? static_cast<builder::SEL_CallFuncN>(&CueNode::onCue) : nullptr;
    }
    void onCue(Node*) {}

private:
    bool* _gone;
};

// An owner that holds the document's root goes when the root's sequence is cut short: what
// the manager keeps of a running callback channel holds nothing.
TEST_F(SbiTimeline, AnOwnerHoldingItsDocumentGoesWhenTheSequenceIsCutShort) {
    W w;
    w.sequences = {{2.0f, "cue", 0, -1, {{1.0f, "onCue", 2}, {2.0f, "onCue", 2}}, {}}};
    bool gone = false;
    auto* owner = new CueNode(&gone);
    {
        Node* root = read(w, owner);
        ASSERT_NE(root, nullptr);
        owner->addChild(root);
        start(managerOf(root), 0);
        step(0.5f);
        root->cleanup();  // as when the owner leaves the scene: the sequence stops short
        reader = nullptr;
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    owner->release();
    EXPECT_TRUE(gone);
}

// An owner node holding the document's root, whose "onCue" takes the root out of the scene,
// takes itself out of the scene, or stops the root's actions.
class EndingCue : public Node, public builder::SBSelectorResolver {
public:
    enum Ending { kRemoveRoot, kRemoveOwner, kStopRoot };
    explicit EndingCue(Ending ending) : _ending(ending) {}
    builder::SEL_MenuHandler resolveMenuItemHandler(Ref*, const char*) override { return nullptr; }
    extension::Control::Handler resolveControlHandler(Ref*, const char*) override { return nullptr; }
    builder::SEL_CallFuncN resolveCallFuncHandler(Ref*, const char* name) override {
        return std::string(name) == "onCue" ? static_cast<builder::SEL_CallFuncN>(&EndingCue::onCue) : nullptr;
    }
    void onCue(Node* root) {
        ++calls;
        if (_ending == kRemoveRoot) root->removeFromParent();
        else if (_ending == kRemoveOwner) removeFromParent();
        else root->stopAllActions();
    }
    int calls = 0;

private:
    Ending _ending;
};

// A callback at the very end that takes the document out of the scene or stops its root's
// actions ends the sequence there, as one before the end does: the chained sequence does
// not start on the root taken out (its paused actions held the document for good), and
// the delegate hears of the sequence that ended.
TEST_F(SbiTimeline, ACallbackAtTheEndThatStopsTheDocumentChainsNothing) {
    for (EndingCue::Ending ending : {EndingCue::kRemoveRoot, EndingCue::kRemoveOwner, EndingCue::kStopRoot}) {
        SCOPED_TRACE("ending " + std::to_string(ending));
        W w;
        w.sequences = {{1.0f, "a", 0, 1, {{1.0f, "onCue", 2}}, {}}, {2.0f, "b", 1, -1, {}, {}}};
        W::Timeline timeline;
        timeline.sequenceId = 1;
        timeline.properties = {{"position", kPositionType, {{0.0f, 1, 0, W::point(0, 0)}, {2.0f, 1, 0, W::point(10, 0)}}}};
        w.root.timelines = {timeline};
        w.root.properties = {{0, "position", 0, W::position(0, 0)}};
        Node* scene = live(Node::create());
        auto* owner = new EndingCue(ending);
        scene->addChild(owner);
        owner->release();
        Node* root = SbiTest::read(w, owner);
        ASSERT_NE(root, nullptr);
        owner->addChild(root);
        root->retain();
        SBAnimationManager* manager = managerOf(root);
        auto* delegate = new CompletionNames();
        manager->setDelegate(delegate);
        delegate->release();
        start(manager, 0);
        step(0.5f);
        step(0.5f);
        EXPECT_EQ(owner->calls, 1);
        EXPECT_EQ(manager->getRunningSequence(), nullptr);
        EXPECT_EQ(delegate->heard, std::vector<std::string>{"a"});
        EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(root), 0);
        step(0.5f);
        reader = nullptr;
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(root->getReferenceCount(), ending == EndingCue::kStopRoot ? 2u : 1u) << "only the test holds it";
        root->release();
    }
}

// An owner whose "onCue" takes the first child of the document's root out of the tree.
class ChildRemover : public CueOwner {
public:
    builder::SEL_CallFuncN resolveCallFuncHandler(Ref*, const char* name) override {
        return std::string(name) == "onCue" ? static_cast<builder::SEL_CallFuncN>(&ChildRemover::removeFirst)
                                            : nullptr;
    }
    void removeFirst(Node* root) { root->getChildren().at(0)->removeFromParent(); }
};

// Notes when the node that holds it as user object goes.
class GoneFlag : public Ref {
public:
    explicit GoneFlag(bool* gone) : _gone(gone) {}
    ~GoneFlag() override { *_gone = true; }

private:
    bool* _gone;
};

// An animated node taken out of its document and freed, by a callback or by the game, is
// forgotten by the document's manager: a sequence run later, chained or asked for, leaves
// it alone (the sanitizer build reported the freed node touched) and animates the others.
// The node goes when it is taken out, as before: the manager does not hold it. One taken
// out without a cleanup lives on while its (paused) actions hold it, as before, through the
// next run too, which puts it on its first keyframe (stopping its actions freed it under
// the run's hands).
TEST_F(SbiTimeline, AnimatedNodesFreedAreForgottenByTheirManager) {
    struct Case {
        bool byCallback;
        bool chained;
        bool cleanup = true;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.byCallback ? "a callback" : "the game") + " takes it out" +
                     (c.cleanup ? "" : " without a cleanup") + ", then " +
                     (c.chained ? "the chained sequence" : "a sequence asked for") + " runs");
        W w;
        std::vector<W::Callback> callbacks;
        if (c.byCallback) callbacks.push_back({0.5f, "onCue", 2});
        w.sequences = {{1.0f, "a", 0, c.chained ? 1 : -1, callbacks, {}}, {1.0f, "b", 1, -1, {}, {}}};
        W::Timeline inA;
        inA.sequenceId = 0;
        inA.properties = {{"rotation", kDegreesType, {{0.0f, 1, 0, W::real(0)}, {1.0f, 1, 0, W::real(90)}}}};
        W::Timeline inB;
        inB.sequenceId = 1;
        inB.properties = {{"rotation", kDegreesType, {{0.0f, 1, 0, W::real(90)}, {1.0f, 1, 0, W::real(0)}}}};
        W::Node child;
        child.timelines = {inA, inB};
        child.properties = {{5, "rotation", 0, W::real(0)}};
        w.root.children = {child, child};
        auto* owner = new ChildRemover();
        Node* root = read(w, owner);
        ASSERT_NE(root, nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();  // as at the end of a frame
        reader = nullptr;
        SBAnimationManager* manager = managerOf(root);
        Node* taken = root->getChildren().at(0);
        Node* left = root->getChildren().at(1);
        bool gone = false;
        auto* flag = new GoneFlag(&gone);
        taken->setUserObject(flag);
        flag->release();

        start(manager, 0);
        step(0.5f);
        if (!c.byCallback) taken->removeFromParentAndCleanup(c.cleanup);
        EXPECT_EQ(gone, c.cleanup) << "freed when taken out, unless its actions run";
        if (c.cleanup) EXPECT_EQ(manager->getNodeSequences(taken), nullptr);
        step(0.5f);
        if (!c.chained) manager->runAnimationsForSequenceNamed("b");
        step(0.0f);
        EXPECT_STREQ(manager->getRunningSequenceName(), "b");
        step(0.5f);
        EXPECT_FLOAT_EQ(left->getRotation(), 45.0f);
        EXPECT_EQ(root->getChildrenCount(), 1);
        if (!c.cleanup) {
            EXPECT_FALSE(gone);
            EXPECT_FLOAT_EQ(taken->getRotation(), 90.0f);
            actions()->removeAllActionsFromTarget(taken);
            EXPECT_TRUE(gone) << "freed when its actions go";
        }
        owner->release();
    }
}

// A sequence, a name or a chained id that no sequence has: the line names what was asked
// for and the document.
TEST_F(SbiTimeline, MissingSequencesAreLoggedWithTheirDocument) {
    TempDir dir;
    W w;
    w.sequences = {{1.0f, "broken", 0, 7, {}, {}}};
    const std::vector<unsigned char> bytes = w.build();
    ASSERT_TRUE(writeFile(dir.file("hud.sbi"), std::string(bytes.begin(), bytes.end())));
    reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    reader->autorelease();
    Node* root = live(reader->readNodeGraphFromFile(dir.file("hud").c_str()));
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    const std::string document = dir.file("hud.sbi");
    manager->runAnimationsForSequenceNamed("nowhere");
    manager->runAnimationsForSequenceNamedTweenDuration("elsewhere", 1.0f);
    manager->runAnimationsForSequenceIdTweenDuration(9, 0.0f);
    start(manager, 0);
    step(1.0f);
    for (const std::string& line :
         {"SBAnimationManager: no sequence named \"nowhere\" in " + document + "; nothing runs",
          "SBAnimationManager: no sequence named \"elsewhere\" in " + document + "; nothing runs",
          "SBAnimationManager: no sequence 9 in " + document + "; nothing runs",
          "SBAnimationManager: no sequence 7 (chained from \"broken\") in " + document + "; nothing runs"})
        EXPECT_NE(log.all().find(line), std::string::npos) << line << "\n" << log.all();
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "broken");

    Node* fromMemory = read(w);
    ASSERT_NE(fromMemory, nullptr);
    managerOf(fromMemory)->runAnimationsForSequenceNamed("nowhere");
    EXPECT_NE(log.all().find("no sequence named \"nowhere\" in a document read from memory"), std::string::npos)
        << log.all();
}

// A resolver of "onCue" that notes the frame of each call.
class FrameCues : public CueOwner {
public:
    builder::SEL_CallFuncN resolveCallFuncHandler(Ref*, const char* name) override {
        return std::string(name) == "onCue" ? static_cast<builder::SEL_CallFuncN>(&FrameCues::onFrameCue) : nullptr;
    }
    void onFrameCue(Node*) { frames.push_back(frame); }
    int frame = 0;
    std::vector<int> frames;
};

// Puts every timeline of sequence 0 of a document's root on its first keyframe and runs its
// keyframe actions as one chain paired from the left (as Sequence::create pairs them).
void runChainsFromTheLeft(SBAnimationManager* manager, Node* root) {
    for (auto& named : manager->getNodeSequences(root)->at(0)) {
        builder::SBSequenceProperty* property = named.second;
        manager->setFirstFrame(root, property, 0);
        auto& keyframes = property->getKeyframes();
        Vector<FiniteTimeAction*> list;
        if (keyframes.at(0)->getTime() > 0) list.pushBack(DelayTime::create(keyframes.at(0)->getTime()));
        for (ssize_t i = 0; i + 1 < keyframes.size(); ++i)
            list.pushBack(manager->getEaseAction(manager->getAction(keyframes.at(i), keyframes.at(i + 1), named.first, root),
                                                 keyframes.at(i)->getEasingType(), keyframes.at(i)->getEasingOpt()));
        root->runAction(Sequence::create(list));
    }
}

// The actions of a timeline run, frame by frame, as the chain of them paired from the left
// (as Sequence::create pairs) runs: the same values at every frame, the callbacks at the
// same frames.
TEST_F(SbiTimeline, TimelinesRunAsTheirChainFromTheLeft) {
    const int kOpacityType = 12;
    W w;
    std::vector<W::Callback> callbacks;
    for (float time : {0.2f, 0.2f, 1.1f, 2.5f, 2.9f}) callbacks.push_back({time, "onCue", 2});
    w.sequences = {{3.0f, "show", 0, -1, callbacks, {}}};
    W::Timeline timeline;
    timeline.properties = {
        {"position", kPositionType,
         {{0.1f, 2, 2.0f, W::point(0, 0)}, {0.6f, 3, 3.0f, W::point(40, 10)}, {1.0f, 4, 2.5f, W::point(10, 80)},
          {1.7f, 0, 0, W::point(90, 5)}, {2.2f, 1, 0, W::point(20, 20)}, {2.8f, 11, 0, W::point(60, 0)}}},
        {"rotation", kDegreesType,
         {{0.0f, 5, 0.3f, W::real(0)}, {1.2f, 6, 0.4f, W::real(120)}, {2.0f, 9, 0, W::real(-30)},
          {2.6f, 13, 0, W::real(45)}}},
        {"opacity", kOpacityType,
         {{0.0f, 1, 0, W::byte(255)}, {0.5f, 1, 0, W::byte(0)}, {1.5f, 1, 0, W::byte(200)}, {2.5f, 1, 0, W::byte(20)}}},
        {"visible", kCheckType,
         {{0.0f, 1, 0, W::check(true)}, {0.4f, 1, 0, W::check(false)}, {0.9f, 1, 0, W::check(true)},
          {1.3f, 1, 0, W::check(false)}, {2.1f, 1, 0, W::check(true)}}},
        {"scale", kScaleType,
         {{0.3f, 1, 0, W::point(1, 1)}, {0.8f, 7, 0.3f, W::point(2, 0.5f)}, {1.9f, 8, 0, W::point(0.5f, 3)},
          {2.4f, 10, 0, W::point(1, 1)}, {2.9f, 12, 0, W::point(3, 3)}}},
    };
    w.root.timelines = {timeline};
    w.root.properties = {{0, "position", 0, W::position(0, 0)}, {4, "scale", 0, W::scale(1, 1)},
                         {5, "rotation", 0, W::real(0)}};

    auto* played = new FrameCues();
    played->autorelease();
    Node* a = read(w, played);
    ASSERT_NE(a, nullptr);
    Node* b = read(w);
    ASSERT_NE(b, nullptr);
    SBAnimationManager* chained = managerOf(b);

    // b: the same keyframe actions, each timeline paired from the left.
    std::vector<int> expectedFrames;
    int frame = 0;
    runChainsFromTheLeft(chained, b);
    Vector<FiniteTimeAction*> calls;
    float previous = 0;
    for (const W::Callback& callback : callbacks) {
        if (callback.time > previous) calls.pushBack(DelayTime::create(callback.time - previous));
        previous = callback.time;
        calls.pushBack(CallFunc::create([&expectedFrames, &frame] { expectedFrames.push_back(frame); }));
    }
    b->runAction(Sequence::create(calls));

    start(managerOf(a), 0);
    const float frames[] = {1.0f / 60, 1.0f / 30, 0.2f, 1.0f / 60, 0.05f, 0.3f};
    for (frame = 1; frame <= 240; ++frame) {
        played->frame = frame;
        step(frames[frame % 6]);
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_NEAR(a->getPositionX(), b->getPositionX(), 1e-3f);
        ASSERT_NEAR(a->getPositionY(), b->getPositionY(), 1e-3f);
        ASSERT_NEAR(a->getRotation(), b->getRotation(), 1e-3f);
        ASSERT_NEAR(a->getScaleX(), b->getScaleX(), 1e-4f);
        ASSERT_NEAR(a->getScaleY(), b->getScaleY(), 1e-4f);
        ASSERT_EQ(a->getOpacity(), b->getOpacity());
        ASSERT_EQ(a->isVisible(), b->isVisible());
    }
    EXPECT_EQ(played->frames, expectedFrames);
    EXPECT_EQ(played->frames.size(), callbacks.size());
}

// Frame lengths of a fixed walk, each in [low, high): negative ones run time backwards, as a
// negative time scale does.
std::vector<float> walk(int frames, float low, float high) {
    std::vector<float> lengths;
    uint32_t state = 12345;
    for (int f = 0; f < frames; ++f) {
        state = state * 1664525u + 1013904223u;
        lengths.push_back(low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24));
    }
    return lengths;
}

// Timelines run frame by frame as their chain paired from the left, eased every way, also
// when time runs backwards (a tween restarted there starts from what the members before it
// leave). Long timelines, built of blocks so paired, run forwards alike across the blocks,
// up to rounding: the members' times are divided differently, and the long chain from the
// left strays furthest (here about 0.1 degrees).
TEST_F(SbiTimeline, TimelinesRunAsTheirChainFromTheLeftInEitherDirection) {
    const int kOpacityType = 12;
    struct Case {
        int keyframes;
        std::vector<float> frames;
        bool everyEase;
        float within;
        int opacityWithin;
    } cases[] = {
        {40, walk(700, -0.05f, 0.065f), true, 1e-3f, 0},
        {40, walk(300, -0.3f, 0.32f), true, 1e-3f, 0},
        {256, walk(500, -0.03f, 0.04f), true, 1e-3f, 0},
        {258, walk(300, 0.0f, 0.03f), false, 0.5f, 1},
        {600, walk(300, 0.0f, 0.03f), false, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyframes) + " keyframes, " + std::to_string(c.frames.size()) + " frames");
        const float spacing = 4.0f / c.keyframes;
        W w;
        w.sequences = {{4.0f, "walk", 0, -1, {}, {}}};
        W::Animated position{"position", kPositionType, {}};
        W::Animated rotation{"rotation", kDegreesType, {}};
        W::Animated opacity{"opacity", kOpacityType, {}};
        for (int k = 0; k < c.keyframes; ++k) {
            const float t = k * spacing;
            // Without every ease: linear, and cubic in at rate 2.
            const int easing = c.everyEase ? k % 14 : 1 + k % 2;
            const float option = easing >= 2 && easing <= 4 ? 2.0f : 0.3f;
            position.keyframes.push_back({t, easing, option, W::point(static_cast<float>((k * 37) % 100), k % 2 * 50.0f)});
            rotation.keyframes.push_back({t, c.everyEase ? (k + 5) % 14 : 2 - k % 2, 0.4f,
                                          W::real(static_cast<float>((k * 53) % 360))});
            opacity.keyframes.push_back({t, 1, 0, W::byte(static_cast<unsigned char>((k * 71) % 256))});
        }
        W::Timeline timeline;
        timeline.properties = {position, rotation, opacity};
        w.root.timelines = {timeline};
        w.root.properties = {{0, "position", 0, W::position(0, 0)}, {5, "rotation", 0, W::real(0)}};
        Node* a = read(w);
        ASSERT_NE(a, nullptr);
        Node* b = read(w);
        ASSERT_NE(b, nullptr);
        runChainsFromTheLeft(managerOf(b), b);
        start(managerOf(a), 0);
        int frame = 0;
        for (float length : c.frames) {
            step(length);
            SCOPED_TRACE("frame " + std::to_string(++frame));
            ASSERT_NEAR(a->getPositionX(), b->getPositionX(), c.within);
            ASSERT_NEAR(a->getPositionY(), b->getPositionY(), c.within);
            ASSERT_NEAR(a->getRotation(), b->getRotation(), c.within);
            ASSERT_LE(std::abs(a->getOpacity() - b->getOpacity()), c.opacityWithin);
        }
        actions()->removeAllActions();
    }
}

// A timeline of a million keyframes plays (its actions paired from the left nested a
// million deep and overflowed the stack).
TEST_F(SbiTimeline, AMillionKeyframesPlayToTheirEnd) {
    constexpr int kKeyframes = 1000000;
    std::vector<W::Keyframe> keyframes;
    keyframes.reserve(kKeyframes);
    for (int k = 0; k < kKeyframes; ++k)
        keyframes.push_back({static_cast<float>(k) / 1000, 1, 0, W::point(static_cast<float>(k), 0)});
    W w = movingRoot(std::move(keyframes), kKeyframes / 1000.0f);
    Node* root = read(w);
    w = W();
    ASSERT_NE(root, nullptr);
    start(managerOf(root), 0);
    step(250.0f);
    EXPECT_NEAR(root->getPositionX(), 250000.0f, 1.0f);
    step(0.0105f);
    EXPECT_NEAR(root->getPositionX(), 250010.5f, 1.0f);
    step(500.0f);
    EXPECT_NEAR(root->getPositionX(), 750010.5f, 1.0f);
    step(250.0f);
    EXPECT_FLOAT_EQ(root->getPositionX(), 999999.0f);
    EXPECT_EQ(managerOf(root)->getRunningSequence(), nullptr);
    EXPECT_EQ(managerOf(root)->getLastCompletedSequenceName(), "move");
}

TEST_F(SbiTimeline, VisibilityChangesExactlyAtItsKeyframe) {
    W w;
    w.sequences = {{3.0f, "blink", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"visible", kCheckType, {{0.0f, 1, 0, W::check(true)}, {2.0f, 3, 0.5f, W::check(false)}}}};
    w.root.timelines = {timeline};
    w.root.properties = {{9, "visible", 0, W::check(false)}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->isVisible());
    start(managerOf(root), 0);
    EXPECT_TRUE(root->isVisible());
    step(1.0f);
    step(0.75f);
    EXPECT_TRUE(root->isVisible());
    step(0.25f);
    EXPECT_FALSE(root->isVisible());
}

TEST_F(SbiTimeline, OtherSequencesPropertiesReturnToTheirBase) {
    W w;
    w.sequences = {{1.0f, "turn", 0, -1, {}, {}}, {1.0f, "rest", 1, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"rotation", kDegreesType, {{0.0f, 1, 0, W::real(90)}}}};
    w.root.timelines = {timeline};
    w.root.properties = {{5, "rotation", 0, W::real(30)}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    start(manager, 0);
    EXPECT_FLOAT_EQ(root->getRotation(), 90.0f);  // one keyframe: set, nothing runs
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(root), 1);  // the completion call only
    start(manager, 1, 2.0f);
    step(1.0f);
    EXPECT_FLOAT_EQ(root->getRotation(), 60.0f);  // tweening back
    step(1.0f);
    EXPECT_FLOAT_EQ(root->getRotation(), 30.0f);
}

TEST_F(SbiTimeline, RunningStopsOtherActionsOfTheDocument) {
    W w;
    w.sequences = {{1.0f, "still", 0, -1, {}, {}}};
    W::Node child;
    W::Timeline timeline;
    timeline.properties = {{"rotation", kDegreesType, {{0.0f, 1, 0, W::real(10)}}}};
    child.timelines = {timeline};
    w.root.children = {child};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    Node* animated = root->getChildren().at(0);
    root->runAction(MoveBy::create(10, Vec2(5, 5)));
    animated->runAction(MoveBy::create(10, Vec2(5, 5)));
    start(managerOf(root), 0);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(root), 1);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(animated), 0);
}

TEST_F(SbiTimeline, UnknownSequenceIdsChangeNothing) {
    W w = movingRoot({{0.0f, 1, 0, W::point(0, 0)}, {2.0f, 1, 0, W::point(100, 0)}}, 2.0f);
    w.sequences.push_back({1.0f, "broken", 1, 7, {}, {}});
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    start(manager, 0);
    step(1.0f);
    const ssize_t running = actions()->getNumberOfRunningActionsInTarget(root);
    manager->runAnimationsForSequenceIdTweenDuration(99, 0.0f);
    manager->runAnimationsForSequenceNamed("nowhere");
    EXPECT_STREQ(manager->getRunningSequenceName(), "move");
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(root), running);
    step(1.0f);
    EXPECT_FLOAT_EQ(root->getPositionX(), 100.0f);  // the move went on
    EXPECT_NE(log.all().find("no sequence 99"), std::string::npos) << log.all();

    // A chain to a sequence that does not exist ends with the sequence.
    manager->runAnimationsForSequenceNamed("broken");
    step(0.0f);
    step(1.0f);
    EXPECT_EQ(manager->getRunningSequence(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "broken");
    EXPECT_NE(log.all().find("no sequence 7"), std::string::npos) << log.all();
    EXPECT_EQ(manager->getSequenceId("nowhere"), -1);
    EXPECT_EQ(manager->getSequenceDuration("nowhere"), 0.0f);
    EXPECT_EQ(manager->getSequenceDuration("broken"), 1.0f);
}

// Position and scale keyframes take their type from the property block's base value; a
// record without that block reads as absolute.
TEST_F(SbiTimeline, PositionAndScaleTypesComeFromTheBaseValue) {
    struct Case {
        bool withBase;
        Vec2 position;
        Vec2 scale;
    } cases[] = {
        {false, {10, 20}, {2, 3}},
        {true, {10, 80}, {4, 6}},  // top-left position in 200 x 100, scale times the resolution scale
    };
    builder::SBReader::setResolutionScale(2.0f);
    for (const Case& c : cases) {
        W w;
        w.sequences = {{1.0f, "place", 0, -1, {}, {}}};
        W::Timeline timeline;
        timeline.properties = {{"position", kPositionType, {{0.0f, 1, 0, W::point(10, 20)}}},
                               {"scale", kScaleType, {{0.0f, 1, 0, W::point(0, 0)}, {1.0f, 1, 0, W::point(2, 3)}}}};
        w.root.timelines = {timeline};
        if (c.withBase)
            w.root.properties = {{0, "position", 0, W::position(0, 0, 1)}, {4, "scale", 0, W::scale(1, 1, 1)}};
        Node* root = read(w);
        ASSERT_NE(root, nullptr);
        start(managerOf(root), 0);
        step(1.0f);
        EXPECT_EQ(root->getPosition(), c.position) << "base " << c.withBase;
        EXPECT_FLOAT_EQ(root->getScaleX(), c.scale.x) << "base " << c.withBase;
        EXPECT_FLOAT_EQ(root->getScaleY(), c.scale.y) << "base " << c.withBase;
    }
    builder::SBReader::setResolutionScale(1.0f);
}

TEST_F(SbiTimeline, UnsupportedPropertiesAreLogged) {
    auto* manager = new SBAnimationManager();
    manager->autorelease();
    Node* node = live(Node::create());
    manager->setAnimatedProperty("wobble", node, Value(1), nullptr, 0.0f);
    auto* keyframe = new SBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(1.0f);
    EXPECT_EQ(manager->getAction(nullptr, keyframe, "wobble", node), nullptr);
    EXPECT_NE(log.all().find("unsupported property name is wobble"), std::string::npos) << log.all();
    EXPECT_NE(log.all().find("SBReader: Failed to create animation for property: wobble"), std::string::npos);
}

TEST_F(SbiTimeline, EasingNumbersChooseTheirEase) {
    using E = SBKeyframe::EasingType;
    struct Case {
        int easing;
        const std::type_info& kind;
    } cases[] = {
        {0, typeid(builder::SBEaseInstant)}, {1, typeid(MoveTo)},           {2, typeid(EaseIn)},
        {3, typeid(EaseOut)},                {4, typeid(EaseInOut)},        {5, typeid(EaseElasticIn)},
        {6, typeid(EaseElasticOut)},         {7, typeid(EaseElasticInOut)}, {8, typeid(EaseBounceIn)},
        {9, typeid(EaseBounceOut)},          {10, typeid(EaseBounceInOut)}, {11, typeid(EaseBackIn)},
        {12, typeid(EaseBackOut)},           {13, typeid(EaseBackInOut)},   {14, typeid(MoveTo)},
    };
    auto* manager = new SBAnimationManager();
    manager->autorelease();
    for (const Case& c : cases) {
        ActionInterval* eased = manager->getEaseAction(MoveTo::create(1, Vec2(1, 1)), static_cast<E>(c.easing), 0.5f);
        ASSERT_NE(eased, nullptr);
        EXPECT_EQ(typeid(*eased), c.kind) << "easing " << c.easing;
    }
    EXPECT_FLOAT_EQ(static_cast<EaseIn*>(manager->getEaseAction(MoveTo::create(1, Vec2()), E::CUBIC_IN, 3))->getRate(),
                    3.0f);
    ActionInterval* step = Sequence::createWithTwoActions(DelayTime::create(1), Hide::create());
    EXPECT_EQ(manager->getEaseAction(step, E::CUBIC_IN, 2), step);
}

TEST_F(SbiTimeline, RotateToTurnsTheLongWayWhenTold) {
    Node* node = live(Node::create());
    node->setRotation(350);
    node->runAction(builder::SBRotateTo::create(2, 10));
    step(0.0f);
    step(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 180.0f);
    step(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 10.0f);

    node->setRotationSkewX(0);
    node->setRotationSkewY(90);
    auto* x = builder::SBRotateXTo::create(1, 40);
    auto* y = builder::SBRotateYTo::create(1, -90);
    node->runAction(x);
    node->runAction(y);
    step(0.0f);
    EXPECT_EQ(x->getDiffAngle(), 40.0f);
    EXPECT_EQ(y->getDiffAngle(), -180.0f);
    EXPECT_EQ(x->reverse(), nullptr);
    step(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 20.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 0.0f);
}

TEST_F(SbiTimeline, EaseInstantJumpsToTheEnd) {
    Node* node = live(Node::create());
    auto* ease = builder::SBEaseInstant::create(MoveTo::create(2, Vec2(100, 0)));
    node->runAction(ease);
    step(0.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    ease->update(-0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
}

TEST_F(SbiTimeline, SpriteFrameStepsShowTheirFrameOnSpritesOnly) {
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(nullptr, 0, Texture2D::PixelFormat::RGBA8888, 32, 32, Size(32, 32)));
    texture->autorelease();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8));
    Node* sprite = live(Sprite::createWithTexture(texture, Rect(0, 0, 32, 32)));
    Node* plain = live(Node::create());

    auto* manager = new SBAnimationManager();
    manager->autorelease();
    auto* keyframe = new SBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(1.0f);
    keyframe->setObject(frame);
    sprite->runAction(manager->getAction(nullptr, keyframe, "displayFrame", sprite));
    plain->runAction(manager->getAction(nullptr, keyframe, "displayFrame", plain));
    step(0.0f);
    step(0.5f);
    EXPECT_FLOAT_EQ(static_cast<Sprite*>(sprite)->getSpriteFrame()->getRect().size.width, 32.0f);
    step(0.5f);
    EXPECT_FLOAT_EQ(static_cast<Sprite*>(sprite)->getSpriteFrame()->getRect().size.width, 8.0f);
    manager->setAnimatedProperty("displayFrame", plain, Value(), frame, 0.0f);  // no sprite: nothing
}

TEST_F(SbiTimeline, SoundChannelWaitsForEachKeyframe) {
    W w;
    w.sequences = {{3.0f, "noise", 0, -1, {}, {{0.5f, "a.wav", 1.5f, 0.25f, 0.5f}, {2.0f, "b.wav", 1, 0, 1}}}};
    Node* root = read(w);
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    Sequence* sounds = manager->actionForSoundChannel(manager->getSequence(0)->getSoundChannel());
    ASSERT_NE(sounds, nullptr);
    EXPECT_FLOAT_EQ(sounds->getDuration(), 2.0f);
    EXPECT_EQ(manager->actionForSoundChannel(nullptr), nullptr);

    auto* effect = builder::SBSoundEffect::actionWithSoundFile("a.wav", 1.5f, 0.25f, 0.5f);
    builder::SBSoundEffect* copy = effect->clone();
    EXPECT_EQ(copy->getSoundFile(), "a.wav");
    EXPECT_EQ(copy->getPitch(), 1.5f);
    EXPECT_EQ(copy->getPan(), 0.25f);
    EXPECT_EQ(copy->getGain(), 0.5f);
}

}  // namespace
}  // namespace stage::test

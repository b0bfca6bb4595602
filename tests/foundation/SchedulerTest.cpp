/*
 * Drives a Scheduler by hand, one update call per frame, and compares the names its callbacks
 * logged with the expected order. Within an update the per-frame entries run by priority, then the
 * selector timers target by target, and posted functions come after both; script timers report
 * through a RecordingEngine. The SchedulerTest fixture owns the scheduler, the probes and the
 * shared log, and the parameterised suites add tables of cases. Many tests change the schedule
 * from inside a callback, where other rules hold than between frames. A timer's first update only
 * starts it, so timer tests need an extra frame.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/SchedulerScriptHandlerEntry.h"
#include "stage/foundation/ScriptEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace stage {
namespace {

// A timer target with three selectors; each records its call and then runs its hook.
class Probe : public Ref {
public:
    explicit Probe(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    void a(float dt) { hit("a", dt, onA); }
    void b(float dt) { hit("b", dt, onB); }
    void c(float dt) { hit("c", dt, onC); }

    // Hooks let a test change the schedule from inside a timer callback; an empty one is skipped.
    // received gathers the elapsed values of all three selectors in call order and is not reset
    // between frames.
    std::function<void()> onA, onB, onC;
    std::vector<float> received;

private:
    // The call is logged before the hook runs, so whatever the hook does to the schedule, the log
    // already shows that this selector was called.
    void hit(const char* which, float dt, const std::function<void()>& hook) {
        _log->push_back(_name + "." + which);
        received.push_back(dt);
        if (hook) hook();
    }
    std::string _name;
    std::vector<std::string>* _log;
};

const SEL_SCHEDULE kA = STAGE_SCHEDULE_SELECTOR(Probe::a);
const SEL_SCHEDULE kB = STAGE_SCHEDULE_SELECTOR(Probe::b);
const SEL_SCHEDULE kC = STAGE_SCHEDULE_SELECTOR(Probe::c);

// Members are public because the actions in the case tables are lambdas outside the class that
// receive the fixture by reference.
class SchedulerTest : public ::testing::Test {
public:
    // Order matters: script entries tell the engine about their handlers as they are destroyed, so
    // the scheduler and the pool let go of them before the engine manager is destroyed. scheduler
    // is null when a test has already released it.
    void TearDown() override {
        for (Probe* p : probes) p->release();
        if (scheduler) scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    Probe* probe(const std::string& name) {
        probes.push_back(new Probe(name, &log));
        return probes.back();
    }

    // A per-frame update that logs its name (and the delta it got) and then runs `then`.
    void perFrame(void* target, const std::string& name, int priority, bool paused = false,
                  std::function<void()> then = nullptr) {
        // The name and the hook are captured by value because the scheduler keeps the callback
        // beyond this call. Locals that a hook itself captured by reference must live as long as
        // frames are being run.
        scheduler->schedulePerFrame(
            [this, name, then](float dt) {
                log.push_back(name);
                deltas.push_back(dt);
                if (then) then();
            },
            target, priority, paused);
    }

    // Clearing first makes the result the names of this frame alone, while deltas keeps growing
    // over frames. The default step of 0.25 is exact in binary, so four frames add up to exactly
    // 1.
    std::vector<std::string> frame(float dt = 0.25f) {
        log.clear();
        scheduler->update(dt);
        return log;
    }

    Scheduler* scheduler = new Scheduler();
    std::vector<Probe*> probes;
    std::vector<std::string> log;
    std::vector<float> deltas;
    int targets[16] = {};  // distinct addresses for per-frame targets
};

using Names = std::vector<std::string>;

// ---- per-frame updates ----

struct OrderCase {
    const char* what;
    // Entry i is scheduled for targets[i], so a case can have at most 16 entries.
    std::vector<std::pair<std::string, int>> scheduled;  // in scheduling order
    Names expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class SchedulerOrderTest : public SchedulerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SchedulerOrderTest, RunsByPriorityThenSchedulingOrder) {
    const OrderCase& c = GetParam();
    for (size_t i = 0; i < c.scheduled.size(); ++i)
        perFrame(&targets[i], c.scheduled[i].first, c.scheduled[i].second);
    EXPECT_EQ(frame(), c.expected) << c.what;
    EXPECT_EQ(frame(), c.expected) << c.what << " (second frame)";
}

// Lower numbers run first and equal ones keep their scheduling order. In the sorted insertion case
// -9 comes before the two entries at -1, n1 stays ahead of n1b, and the positive ones follow as 1,
// 1, 5, 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerOrderTest,
    ::testing::Values(
        OrderCase{"three lists", {{"zero", 0}, {"pos3", 3}, {"neg5", -5}}, {"neg5", "zero", "pos3"}},
        OrderCase{"system first", {{"p7a", 7}, {"z", 0}, {"sys", Scheduler::PRIORITY_SYSTEM}}, {"sys", "z", "p7a"}},
        OrderCase{"equal priorities keep order", {{"p7a", 7}, {"p7b", 7}, {"p7c", 7}}, {"p7a", "p7b", "p7c"}},
        OrderCase{"zero list appends", {{"z1", 0}, {"z2", 0}, {"z3", 0}}, {"z1", "z2", "z3"}},
        OrderCase{"sorted insertion",
                  {{"p9", 9}, {"p1", 1}, {"n1", -1}, {"p5", 5}, {"n9", -9}, {"p1b", 1}, {"n1b", -1}},
                  {"n9", "n1", "n1b", "p1", "p1b", "p5", "p9"}},
        OrderCase{"largest priority", {{"max", INT_MAX}, {"p1", 1}}, {"p1", "max"}}));

struct Ticker {
    std::vector<float>* got;
    void update(float dt) { got->push_back(dt); }
};

TEST_F(SchedulerTest, ScheduleUpdateCallsTheTargetsUpdate) {
    std::vector<float> got;
    Ticker t{&got};
    scheduler->scheduleUpdate(&t, 0, false);
    scheduler->update(0.5f);
    scheduler->update(0.25f);
    EXPECT_EQ(got, (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(SchedulerTest, ReschedulingOutsideTheFrameMovesOrKeepsTheEntry) {
    perFrame(&targets[0], "a", 0);
    perFrame(&targets[1], "b", 0);
    // Same priority: callback and place kept, paused flag refreshed.
    perFrame(&targets[0], "a-new", 0, true);
    EXPECT_EQ(frame(), (Names{"b"}));
    perFrame(&targets[0], "a-new", 0, false);
    EXPECT_EQ(frame(), (Names{"a", "b"}));
    // New priority: the old entry goes, the new callback runs at the new place.
    perFrame(&targets[0], "a-new", 5);
    EXPECT_EQ(frame(), (Names{"b", "a-new"}));
    perFrame(&targets[0], "a-neg", -5);
    EXPECT_EQ(frame(), (Names{"a-neg", "b"}));
}

TEST_F(SchedulerTest, UnscheduleUpdateOutsideTheFrameRemovesAtOnce) {
    perFrame(&targets[0], "a", 0);
    scheduler->unscheduleUpdate(&targets[0]);
    scheduler->unscheduleUpdate(&targets[1]);  // never scheduled
    scheduler->unscheduleUpdate(nullptr);
    EXPECT_TRUE(frame().empty());
    // Gone from the index too: scheduling again with another priority is a fresh entry.
    perFrame(&targets[0], "a2", 3);
    EXPECT_EQ(frame(), (Names{"a2"}));
}

// ---- removal and scheduling during the per-frame walk ----

struct WalkCase {
    const char* what;
    // Scheduled before the frames: z0, z1, z2 at priority 0 (targets 0..2), n at -1
    // (target 3), p at 4 (target 4). The action runs inside z1's first call.
    std::function<void(SchedulerTest&)> action;
    Names frame1, frame2;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class SchedulerWalkTest : public SchedulerTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(SchedulerWalkTest, ChangesDuringTheWalk) {
    const WalkCase& c = GetParam();
    // done limits the action to z1's first call, so the second frame shows its result undisturbed.
    // z1 logs its name before acting, which is why it appears in frame1 even when it unschedules
    // itself.
    bool done = false;
    perFrame(&targets[3], "n", -1);
    perFrame(&targets[0], "z0", 0);
    perFrame(&targets[1], "z1", 0, false, [&] {
        if (!done) {
            done = true;
            c.action(*this);
        }
    });
    perFrame(&targets[2], "z2", 0);
    perFrame(&targets[4], "p", 4);
    EXPECT_EQ(frame(), c.frame1) << c.what;
    EXPECT_EQ(frame(), c.frame2) << c.what;
}

// An entry removed while still ahead of the walk is skipped in the same frame; one already passed
// has run and is missing from the next. An addition runs in the same frame only if the walk has
// yet to reach its place, so priority 2 runs at once and priority -9 waits a frame. With minimum
// 0, n at -1 survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerWalkTest,
    ::testing::Values(
        WalkCase{"unschedule itself", [](SchedulerTest& t) { t.scheduler->unscheduleUpdate(&t.targets[1]); },
                 {"n", "z0", "z1", "z2", "p"}, {"n", "z0", "z2", "p"}},
        WalkCase{"unschedule itself then schedule again in the same frame",
                 [](SchedulerTest& t) {
                     t.scheduler->unscheduleUpdate(&t.targets[1]);
                     // The empty function passed here does not replace the old one: frame2 still
                     // shows z1 logged, since scheduling an entry marked in this frame only takes
                     // the mark off.
                     t.scheduler->schedulePerFrame([](float) {}, &t.targets[1], 0, false);
                 },
                 {"n", "z0", "z1", "z2", "p"}, {"n", "z0", "z1", "z2", "p"}},
        WalkCase{"unschedule later entries", [](SchedulerTest& t) {
                     t.scheduler->unscheduleUpdate(&t.targets[2]);
                     t.scheduler->unscheduleUpdate(&t.targets[4]);
                 },
                 {"n", "z0", "z1"}, {"n", "z0", "z1"}},
        WalkCase{"unschedule an earlier entry", [](SchedulerTest& t) { t.scheduler->unscheduleUpdate(&t.targets[3]); },
                 {"n", "z0", "z1", "z2", "p"}, {"z0", "z1", "z2", "p"}},
        WalkCase{"unschedule all", [](SchedulerTest& t) { t.scheduler->unscheduleAll(); }, {"n", "z0", "z1"}, {}},
        WalkCase{"unschedule all with min priority 0",
                 [](SchedulerTest& t) { t.scheduler->unscheduleAllWithMinPriority(0); }, {"n", "z0", "z1"}, {"n"}},
        WalkCase{"add at the end of the list being walked",
                 [](SchedulerTest& t) { t.perFrame(&t.targets[5], "z-new", 0); },
                 {"n", "z0", "z1", "z2", "z-new", "p"}, {"n", "z0", "z1", "z2", "z-new", "p"}},
        WalkCase{"add to a list already walked", [](SchedulerTest& t) { t.perFrame(&t.targets[5], "n-new", -9); },
                 {"n", "z0", "z1", "z2", "p"}, {"n-new", "n", "z0", "z1", "z2", "p"}},
        WalkCase{"add to a list not yet walked", [](SchedulerTest& t) { t.perFrame(&t.targets[5], "p-new", 2); },
                 {"n", "z0", "z1", "z2", "p-new", "p"}, {"n", "z0", "z1", "z2", "p-new", "p"}},
        WalkCase{"a priority change during the walk only revives the entry",
                 [](SchedulerTest& t) {
                     t.scheduler->unscheduleUpdate(&t.targets[2]);
                     // Both the new name and priority 9 are ignored. z2 was still ahead when it
                     // was marked and revived, so it runs in this frame, and in frame2 it still
                     // stands before p at 4.
                     t.perFrame(&t.targets[2], "z2-moved", 9);
                 },
                 {"n", "z0", "z1", "z2", "p"}, {"n", "z0", "z1", "z2", "p"}},
        WalkCase{"pause a later entry during the walk",
                 [](SchedulerTest& t) { t.scheduler->pauseTarget(&t.targets[4]); }, {"n", "z0", "z1", "z2"},
                 {"n", "z0", "z1", "z2"}}));

// The walk reads the successor before making a call. While p5 runs it already holds p8, so p7 is
// passed over in this frame although it sorts after p5, while p9 sits behind p8 and is reached.
TEST_F(SchedulerTest, InsertionBeforeTheReadSuccessorWaitsForTheNextFrame) {
    bool done = false;
    perFrame(&targets[0], "p1", 1);
    perFrame(&targets[1], "p5", 5, false, [&] {
        if (done) return;
        done = true;
        perFrame(&targets[2], "p3", 3);  // behind the running entry
        perFrame(&targets[3], "p7", 7);  // between the running entry and its successor
        perFrame(&targets[4], "p9", 9);  // after the successor read before the call
    });
    perFrame(&targets[5], "p8", 8);
    EXPECT_EQ(frame(), (Names{"p1", "p5", "p8", "p9"}));
    EXPECT_EQ(frame(), (Names{"p1", "p3", "p5", "p7", "p8", "p9"}));
}

TEST_F(SchedulerTest, AnEntryMarkedDuringTheFrameIsGoneAfterIt) {
    perFrame(&targets[0], "a", 0, false, [&] { scheduler->unscheduleUpdate(&targets[0]); });
    frame();
    // After the frame the entry is really gone, so a new priority is a new entry and
    // a new callback (during the frame it would only have been revived).
    perFrame(&targets[0], "a-again", 2);
    EXPECT_EQ(frame(), (Names{"a-again"}));
}

// ---- timers ----

struct TimerCase {
    const char* what;
    float interval;
    // Counts the firings after the first: 2 means three in all, 0 means one.
    unsigned int repeat;
    float delay;
    std::vector<int> firingFrames;  // frames are numbered from 0, each 0.25 s
    // May list fewer values than there are firings; just the ones given are compared.
    std::vector<float> elapsed;     // the value received at each firing
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.what; }

class SchedulerTimerTest : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(SchedulerTimerTest, FiresOnTheExpectedFrames) {
    const TimerCase& c = GetParam();
    Probe* p = probe("t");
    scheduler->schedule(kA, p, c.interval, c.repeat, c.delay, false);
    std::vector<int> fired;
    // Frame 0 only starts the timer, so at frame f it has counted f * 0.25 s: an interval of 1
    // first fires at frame 4.
    for (int f = 0; f < 26; ++f)
        if (!frame(0.25f).empty()) fired.push_back(f);
    EXPECT_EQ(fired, c.firingFrames) << c.what;
    ASSERT_LE(c.elapsed.size(), p->received.size()) << c.what;
    for (size_t i = 0; i < c.elapsed.size(); ++i) EXPECT_NEAR(p->received[i], c.elapsed[i], 1e-5) << c.what;
}

// At interval 0.6 the timer reaches 0.75 on frame 3 and starts again from 0, firing next on frame
// 6; keeping the extra 0.15 would have brought frame 5. The firing that ends a delay differs: with
// delay 0.6 it comes at 0.75 and leaves 0.15, to which four frames are added, so frame 7 receives
// 1.15. After that the count restarts from 0 and the next value is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTimerTest,
    ::testing::Values(
        TimerCase{"interval 1, repeat 2", 1.0f, 2, 0.0f, {4, 8, 12}, {1.0f, 1.0f, 1.0f}},
        TimerCase{"repeat 0 fires once", 1.0f, 0, 0.0f, {4}, {1.0f}},
        TimerCase{"interval 0 forever: every frame after the first", 0.0f, kRepeatForever, 0.0f,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
                  {0.25f, 0.25f}},
        TimerCase{"forever discards the overshoot", 0.6f, kRepeatForever, 0.0f, {3, 6, 9, 12, 15, 18, 21, 24},
                  {0.75f, 0.75f}},
        TimerCase{"counted discards the overshoot too", 0.6f, 5, 0.0f, {3, 6, 9, 12, 15, 18}, {0.75f}},
        TimerCase{"delay then forever", 1.0f, kRepeatForever, 0.5f, {2, 6, 10, 14, 18, 22}, {0.5f, 1.0f, 1.0f}},
        TimerCase{"delayed firing counts as the first", 1.0f, 1, 0.5f, {2, 6}, {0.5f, 1.0f}},
        TimerCase{"delay keeps its overshoot", 1.0f, kRepeatForever, 0.6f, {3, 7, 11, 15, 19, 23},
                  {0.75f, 1.15f, 1.0f}},
        TimerCase{"negative delay means none", 0.5f, 1, -1.0f, {2, 4}, {0.5f, 0.5f}}));

TEST_F(SchedulerTest, SixtyHertzTimerWithRepeatTwo) {
    Probe* p = probe("t");
    scheduler->schedule(kA, p, 1.0f, 2, 0.0f, false);
    std::vector<int> fired;
    for (int f = 0; f < 300; ++f)
        if (!frame(1.0f / 60).empty()) fired.push_back(f);
    ASSERT_EQ(fired.size(), 3u);
    // 1/60 has no exact float value, so sixty steps may add up to slightly less than 1 and push a
    // firing one frame further. Frame 0 starts the timer, which makes 60 the earliest possible.
    EXPECT_GE(fired[0], 60);
    EXPECT_LE(fired[0], 61);
    EXPECT_NEAR(fired[1] - fired[0], 60, 1);
    EXPECT_NEAR(fired[2] - fired[1], 60, 1);
    for (float e : p->received) EXPECT_NEAR(e, 1.0f, 0.02f);
}

// Removal matters because scheduling a selector that is still listed changes just its interval: a
// leftover timer would swallow the new delay.
TEST_F(SchedulerTest, AFinishedTimerIsRemoved) {
    Probe* p = probe("t");
    scheduler->schedule(kA, p, 0.25f, 0, 0.0f, false);
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(frame(), (Names{"t.a"}));
    EXPECT_TRUE(frame().empty());
    // The old timer is gone: this creates a fresh one, with its own delay.
    scheduler->schedule(kA, p, 0.25f, 0, 0.5f, false);
    EXPECT_TRUE(frame().empty());  // starts
    EXPECT_TRUE(frame().empty());  // 0.25 of 0.5
    EXPECT_EQ(frame(), (Names{"t.a"}));
}

// A timer found by target and selector is reused, and the second call gives it just the new
// interval. Had repeat 0 been applied as well, the timer would have ended with its next firing;
// the later firings rule that out.
TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Probe* p = probe("t");
    scheduler->schedule(kA, p, 1.0f, kRepeatForever, 0.0f, false);
    frame();  // start
    frame();  // 0.25
    scheduler->schedule(kA, p, 0.5f, 0, 2.0f, true);  // repeat, delay and paused ignored
    EXPECT_EQ(frame(), (Names{"t.a"}));                // elapsed kept: 0.5 reaches the new interval
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(frame(), (Names{"t.a"}));
    EXPECT_EQ(frame(), Names{});
    EXPECT_EQ(frame(), (Names{"t.a"}));  // still forever
}

TEST_F(SchedulerTest, TimerTargetsRunInTheOrderTheyWereFirstAdded) {
    Probe* x = probe("x");
    Probe* y = probe("y");
    Probe* z = probe("z");
    scheduler->schedule(kA, y, 0.0f, false);
    scheduler->schedule(kA, x, 0.0f, false);
    scheduler->schedule(kB, y, 0.0f, false);
    scheduler->schedule(kA, z, 0.0f, false);
    frame();
    // Timers are grouped by target: y.b runs before x.a although it was scheduled later, because y
    // was already known when b was added.
    EXPECT_EQ(frame(), (Names{"y.a", "y.b", "x.a", "z.a"}));
    // Timers run after every per-frame update, whatever its priority.
    perFrame(&targets[0], "late", INT_MAX);
    EXPECT_EQ(frame(), (Names{"late", "y.a", "y.b", "x.a", "z.a"}));
}

TEST_F(SchedulerTest, NullTargetsAndSelectorsAreIgnored) {
    Probe* p = probe("t");
    scheduler->schedule(nullptr, p, 0.0f, false);
    scheduler->schedule(kA, nullptr, 0.0f, false);
    scheduler->unschedule(nullptr, p);
    scheduler->unschedule(kA, nullptr);
    scheduler->unschedule(kB, p);  // not scheduled
    scheduler->unscheduleAllForTarget(nullptr);
    // A new timer's first update only starts it, so the check needs a second frame to prove that
    // none was created.
    frame();
    EXPECT_TRUE(frame().empty());
}

// ---- removal and scheduling from timer callbacks ----

struct TimerWalkCase {
    const char* what;
    // Targets x (timers a, b, c) then y (timer a), all interval 0. The action runs in
    // x.b's first firing.
    std::function<void(SchedulerTest&, Probe* x, Probe* y)> action;
    Names frame2, frame3;  // frame 1 only starts the timers
};
void PrintTo(const TimerWalkCase& c, std::ostream* os) { *os << c.what; }

class SchedulerTimerWalkTest : public SchedulerTest, public ::testing::WithParamInterface<TimerWalkCase> {};

TEST_P(SchedulerTimerWalkTest, ChangesFromTimerCallbacks) {
    const TimerWalkCase& c = GetParam();
    Probe* x = probe("x");
    Probe* y = probe("y");
    bool done = false;
    // The hook sits in the middle timer of x, so an action can touch a timer already run (a), the
    // running one (b), one still to come (c) or a later target (y).
    x->onB = [&] {
        if (!done) {
            done = true;
            c.action(*this, x, y);
        }
    };
    scheduler->schedule(kA, x, 0.0f, false);
    scheduler->schedule(kB, x, 0.0f, false);
    scheduler->schedule(kC, x, 0.0f, false);
    scheduler->schedule(kA, y, 0.0f, false);
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(frame(), c.frame2) << c.what;
    EXPECT_EQ(frame(), c.frame3) << c.what;
}

// A removal takes effect at once for whatever lies ahead: c or y removed from b's callback no
// longer fires in frame2. Removing a or b shortens the part of x's timers already walked, yet c
// must still get its turn. Pausing x is weaker than removing its timers, since c still fires and x
// is left out from the next pass on.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTimerWalkTest,
    ::testing::Values(
        TimerWalkCase{"unschedule itself: the next timer still runs",
                      [](SchedulerTest& t, Probe* x, Probe*) { t.scheduler->unschedule(kB, x); },
                      {"x.a", "x.b", "x.c", "y.a"}, {"x.a", "x.c", "y.a"}},
        TimerWalkCase{"unschedule an earlier timer: the next one is not skipped",
                      [](SchedulerTest& t, Probe* x, Probe*) { t.scheduler->unschedule(kA, x); },
                      {"x.a", "x.b", "x.c", "y.a"}, {"x.b", "x.c", "y.a"}},
        TimerWalkCase{"unschedule a later timer", [](SchedulerTest& t, Probe* x, Probe*) { t.scheduler->unschedule(kC, x); },
                      {"x.a", "x.b", "y.a"}, {"x.a", "x.b", "y.a"}},
        TimerWalkCase{"unschedule everything of its own target",
                      [](SchedulerTest& t, Probe* x, Probe*) { t.scheduler->unscheduleAllForTarget(x); },
                      {"x.a", "x.b", "y.a"}, {"y.a"}},
        TimerWalkCase{"unschedule everything of its target, then schedule again",
                      [](SchedulerTest& t, Probe* x, Probe*) {
                          // With every timer of x gone, the new c is not reached in this pass.
                          // frame3 shows just y.a because c spends that pass starting and could
                          // fire in the one after at the earliest.
                          t.scheduler->unscheduleAllForTarget(x);
                          t.scheduler->schedule(kC, x, 0.0f, false);  // starts next pass
                      },
                      {"x.a", "x.b", "y.a"}, {"y.a"}},
        TimerWalkCase{"unschedule all", [](SchedulerTest& t, Probe*, Probe*) { t.scheduler->unscheduleAll(); },
                      {"x.a", "x.b"}, {}},
        TimerWalkCase{"remove a later target", [](SchedulerTest& t, Probe*, Probe* y) { t.scheduler->unschedule(kA, y); },
                      {"x.a", "x.b", "x.c"}, {"x.a", "x.b", "x.c"}},
        TimerWalkCase{"add a timer to the running target: it starts in this pass",
                      [](SchedulerTest& t, Probe* x, Probe* y) {
                          // Here x still has a and b, so the new c joins the pass under way. It
                          // starts in frame 2 and fires in frame 3; had it started a pass later,
                          // x.c would be absent from both lists.
                          t.scheduler->unschedule(kC, x);
                          t.scheduler->schedule(kC, x, 0.0f, false);
                      },
                      {"x.a", "x.b", "y.a"}, {"x.a", "x.b", "x.c", "y.a"}},
        TimerWalkCase{"add a timer to a new target: reached in this pass",
                      [](SchedulerTest& t, Probe*, Probe*) {
                          Probe* z = t.probe("z");
                          t.scheduler->schedule(kA, z, 0.0f, false);
                      },
                      {"x.a", "x.b", "x.c", "y.a"}, {"x.a", "x.b", "x.c", "y.a", "z.a"}},
        TimerWalkCase{"pause the running target: its pass finishes",
                      [](SchedulerTest& t, Probe* x, Probe*) { t.scheduler->pauseTarget(x); },
                      {"x.a", "x.b", "x.c", "y.a"}, {"y.a"}}));

// A timer removed during its own update is destroyed when the update returns, not before.
class LifeProbe : public Ref {
public:
    void tick(float) { scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(LifeProbe::tick), this); ++calls; }
    Scheduler* scheduler = nullptr;
    int calls = 0;
};

TEST_F(SchedulerTest, ATimerThatCancelsItselfRunsToCompletion) {
    LifeProbe p;
    p.scheduler = scheduler;
    // repeat 0: after the firing the timer also cancels itself, finding nothing left.
    scheduler->schedule(STAGE_SCHEDULE_SELECTOR(LifeProbe::tick), &p, 0.0f, 0, 0.0f, false);
    frame();
    frame();
    frame();
    EXPECT_EQ(p.calls, 1);
}

// ---- pause and resume ----

TEST_F(SchedulerTest, PausedTimerKeepsItsElapsedTime) {
    Probe* p = probe("t");
    scheduler->schedule(kA, p, 1.0f, false);
    frame();  // start
    frame();
    frame();  // 0.5
    scheduler->pauseTarget(p);
    // These ten frames amount to 2.5 s. Counting them would carry the timer far past its interval
    // of 1 and make it fire on the first frame after resuming.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(frame().empty());
    scheduler->resumeTarget(p);
    EXPECT_TRUE(frame().empty());  // 0.75
    EXPECT_EQ(frame(), (Names{"t.a"}));
    EXPECT_NEAR(p->received[0], 1.0f, 1e-6);
}

struct PauseCase {
    const char* what;
    std::vector<int> paused;  // indexes into the targets scheduled at -3, 0, 4
    Names expected;
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.what; }

class SchedulerPauseTest : public SchedulerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(SchedulerPauseTest, PauseAndResumeByTarget) {
    const PauseCase& c = GetParam();
    const char* names[] = {"n3", "z", "p4"};
    const int priorities[] = {-3, 0, 4};
    std::vector<Probe*> timerTargets;
    for (int i = 0; i < 3; ++i) {
        perFrame(&targets[i], names[i], priorities[i]);
        timerTargets.push_back(probe(names[i]));
        scheduler->schedule(kA, timerTargets[i], 0.0f, false);
    }
    // Gets the start of the timers out of the way, so the next frame shows each one that isn't
    // paused.
    frame();
    for (int i : c.paused) {
        // The per-frame entry and the timer of the same name have different target addresses, so
        // each must be paused and resumed on its own.
        scheduler->pauseTarget(&targets[i]);
        scheduler->pauseTarget(timerTargets[i]);
    }
    EXPECT_EQ(frame(), c.expected) << c.what;
    for (int i : c.paused) {
        scheduler->resumeTarget(&targets[i]);
        scheduler->resumeTarget(timerTargets[i]);
    }
    // Resuming brings back the original order, which shows that a paused target keeps its place.
    EXPECT_EQ(frame(), (Names{"n3", "z", "p4", "n3.a", "z.a", "p4.a"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerPauseTest,
    ::testing::Values(PauseCase{"none", {}, {"n3", "z", "p4", "n3.a", "z.a", "p4.a"}},
                      PauseCase{"negative", {0}, {"z", "p4", "z.a", "p4.a"}},
                      PauseCase{"zero", {1}, {"n3", "p4", "n3.a", "p4.a"}},
                      PauseCase{"positive", {2}, {"n3", "z", "n3.a", "z.a"}},
                      PauseCase{"all", {0, 1, 2}, {}}));

// The paused state belongs to the target, not to a single timer, and the flag counts only when the
// target gets its first timer. So b added with false stays silent and c added with true runs.
TEST_F(SchedulerTest, PausedFlagAppliesToANewTimerRecordOnly) {
    Probe* p = probe("t");
    scheduler->schedule(kA, p, 0.0f, true);
    frame();
    EXPECT_TRUE(frame().empty());
    scheduler->schedule(kB, p, 0.0f, false);  // the record stays paused
    frame();
    EXPECT_TRUE(frame().empty());
    scheduler->resumeTarget(p);
    frame();  // starts both
    EXPECT_EQ(frame(), (Names{"t.a", "t.b"}));
    scheduler->schedule(kC, p, 0.0f, true);  // the record stays running
    frame();
    EXPECT_EQ(frame(), (Names{"t.a", "t.b", "t.c"}));
}

TEST_F(SchedulerTest, PausingAnUnknownTargetDoesNothing) {
    perFrame(&targets[0], "a", 0);
    scheduler->pauseTarget(&targets[1]);
    scheduler->resumeTarget(&targets[2]);
    scheduler->pauseTarget(nullptr);
    EXPECT_EQ(frame(), (Names{"a"}));
}

// ---- time scale ----

TEST_F(SchedulerTest, TimeScaleScalesEveryCallback) {
    EXPECT_EQ(scheduler->getTimeScale(), 1.0f);
    Probe* p = probe("t");
    perFrame(&targets[0], "u", 0);
    scheduler->schedule(kA, p, 0.0f, false);
    scheduler->setTimeScale(0.5f);
    frame(0.25f);
    frame(0.25f);
    frame(0.5f);
    // At scale 0.5 the steps 0.25, 0.25, 0.5 arrive as 0.125, 0.125, 0.25. p's timer spent the
    // first on starting, so it received the last two.
    EXPECT_EQ(deltas, (std::vector<float>{0.125f, 0.125f, 0.25f}));
    EXPECT_EQ(p->received, (std::vector<float>{0.125f, 0.25f}));

    // 0 freezes time: an interval timer never reaches its interval.
    Probe* q = probe("q");
    scheduler->schedule(kA, q, 0.1f, false);
    scheduler->setTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) frame(1.0f);
    EXPECT_TRUE(q->received.empty());
    // Per-frame updates go on being called while time stands still; they just receive 0.
    EXPECT_EQ(deltas.back(), 0.0f);
}

// ---- unscheduling in bulk ----

struct MinPriorityCase {
    int minimum;
    Names remaining;
};
void PrintTo(const MinPriorityCase& c, std::ostream* os) { *os << "minimum " << c.minimum; }

class SchedulerMinPriorityTest : public SchedulerTest, public ::testing::WithParamInterface<MinPriorityCase> {};

TEST_P(SchedulerMinPriorityTest, RemovesUpdatesAtOrAboveTheMinimumAndAllTimers) {
    const MinPriorityCase& c = GetParam();
    perFrame(&targets[0], "sys", Scheduler::PRIORITY_SYSTEM);
    perFrame(&targets[1], "n2", -2);
    perFrame(&targets[2], "z", 0);
    perFrame(&targets[3], "p2", 2);
    perFrame(&targets[4], "p5", 5);
    scheduler->schedule(kA, probe("t"), 0.0f, false);
    // Starts the timer of t; without this its absence from the next frame would prove nothing.
    frame();
    scheduler->unscheduleAllWithMinPriority(c.minimum);
    EXPECT_EQ(frame(), c.remaining) << c.minimum;
}

// An entry exactly at the minimum goes too: -2 removes n2, while -1 and 0 both keep it and remove
// z. t.a is in no list because timers are scheduled without a priority and go whatever the minimum
// is. Of these cases, just INT_MIN reaches down to the system entry.
INSTANTIATE_TEST_SUITE_P(Cases, SchedulerMinPriorityTest,
                         ::testing::Values(MinPriorityCase{INT_MIN, {}}, MinPriorityCase{-2, {"sys"}},
                                           MinPriorityCase{-1, {"sys", "n2"}}, MinPriorityCase{0, {"sys", "n2"}},
                                           MinPriorityCase{1, {"sys", "n2", "z"}},
                                           MinPriorityCase{3, {"sys", "n2", "z", "p2"}},
                                           MinPriorityCase{6, {"sys", "n2", "z", "p2", "p5"}}));

TEST_F(SchedulerTest, UnscheduleAllForTargetRemovesItsTimersAndUpdate) {
    Probe* p = probe("t");
    Probe* q = probe("q");
    // The same address serves as per-frame target and timer target, so one call by target has to
    // find both.
    perFrame(p, "t-update", 0);
    scheduler->schedule(kA, p, 0.0f, false);
    scheduler->schedule(kB, p, 0.0f, false);
    scheduler->schedule(kA, q, 0.0f, false);
    frame();
    scheduler->unscheduleAllForTarget(p);
    EXPECT_EQ(frame(), (Names{"q.a"}));
}

// ---- functions from other threads ----

TEST_F(SchedulerTest, PostedFunctionsRunAtTheEndOfTheNextUpdateInOrder) {
    Probe* p = probe("t");
    perFrame(&targets[0], "u", 0);
    scheduler->schedule(kA, p, 0.0f, false);
    scheduler->performFunctionInMainThread([&] { log.push_back("f1"); });
    scheduler->performFunctionInMainThread([&] {
        log.push_back("f2");
        // Posted while the queue runs: waits for the next update.
        scheduler->performFunctionInMainThread([&] { log.push_back("f3"); });
    });
    EXPECT_EQ(frame(), (Names{"u", "f1", "f2"}));
    // The timer started in the previous update and fires now; f3 behind it shows that posted
    // functions run after the timers as well as the per-frame updates.
    EXPECT_EQ(frame(), (Names{"u", "t.a", "f3"}));
    EXPECT_EQ(frame(), (Names{"u", "t.a"}));
}

TEST_F(SchedulerTest, QueuedFunctionsAreDroppedWithTheScheduler) {
    bool ran = false;
    scheduler->performFunctionInMainThread([&] { ran = true; });
    scheduler->release();
    scheduler = nullptr;
    EXPECT_FALSE(ran);
}

TEST_F(SchedulerTest, FunctionsFromTwoThreadsRunOnTheMainThreadInPostingOrder) {
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    auto poster = [&](const std::string& name) {
        return std::thread([&, name] {
            for (int i = 0; i < 3; ++i)
                scheduler->performFunctionInMainThread([&, name, i] {
                    // name and i are copied because the posting thread has finished by the time
                    // this runs. log needs no lock, as the function is called from update on the
                    // main thread.
                    log.push_back(name + std::to_string(i));
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                });
        });
    };
    std::thread first = poster("A");
    // Joining the first thread before the second starts fixes the posting order as A before B; run
    // together, their posts could mix.
    first.join();
    std::thread second = poster("B");
    second.join();
    EXPECT_TRUE(log.empty());
    scheduler->update(0.1f);
    EXPECT_EQ(log, (Names{"A0", "A1", "A2", "B0", "B1", "B2"}));
    EXPECT_TRUE(allOnMain);
}

TEST_F(SchedulerTest, ConcurrentPostersWhileTheMainThreadUpdates) {
    constexpr int kThreads = 4, kPosts = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();
    // seen, ran and allOnMain are plain variables: just the posted functions change them, and
    // these run inside update on the main thread. finished is changed by the posting threads and
    // so is atomic.
    std::vector<std::vector<int>> seen(kThreads);
    int ran = 0;
    bool allOnMain = true;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                scheduler->performFunctionInMainThread([&, t, i] {
                    seen[static_cast<size_t>(t)].push_back(i);
                    ++ran;
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                });
            // Counted after the thread's last post, so once the loop below has seen all four,
            // every function has been queued, though the last update may have come too early to
            // run it.
            finished.fetch_add(1);
        });
    while (finished.load() < kThreads) scheduler->update(0.01f);
    for (auto& th : threads) th.join();
    scheduler->update(0.01f);  // whatever was posted after the last pass
    EXPECT_EQ(ran, kThreads * kPosts);
    EXPECT_TRUE(allOnMain);
    // The order within one thread is what must hold; how the four threads' posts interleave can
    // differ from run to run and isn't checked.
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
}

// ---- script timers ----

class RecordingEngine : public ScriptEngineProtocol {
public:
    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptHandler(int handler) override { removed.push_back(handler); }
    // Other event types are turned away before the cast, since data is taken to be a
    // SchedulerScriptData for kScheduleEvent alone. The values are recorded before onFire runs, so
    // its changes to the schedule come after the record.
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type != kScheduleEvent) return 0;
        auto* data = static_cast<SchedulerScriptData*>(evt->data);
        fired.push_back(data->handler);
        elapsed.push_back(data->elapse);
        nodes.push_back(data->node);
        if (onFire) onFire(data->handler);
        return 1;
    }
    std::vector<int> fired, removed;
    std::vector<float> elapsed;
    std::vector<void*> nodes;
    std::function<void(int)> onFire;
};

class SchedulerScriptTest : public SchedulerTest {
protected:
    void SetUp() override { ScriptEngineManager::getInstance()->setScriptEngine(engine); }
    // Unlike frame, this clears nothing: the engine's records grow through the whole test, so the
    // expected lists hold all firings so far.
    void run(int frames, float dt = 0.25f) {
        for (int i = 0; i < frames; ++i) scheduler->update(dt);
    }
    RecordingEngine* engine = new RecordingEngine();
};

TEST_F(SchedulerScriptTest, ScriptTimersFireEveryIntervalWithTheirHandler) {
    unsigned int id = scheduler->scheduleScriptFunc(7, 0.5f, false);
    EXPECT_GT(id, 0u);
    run(1);  // starts the timer
    EXPECT_TRUE(engine->fired.empty());
    run(1);
    EXPECT_TRUE(engine->fired.empty());
    // Two updates are behind, one to start and one reaching 0.25. Of the six that follow, the
    // first, third and fifth reach 0.5, which gives three firings.
    run(6);
    EXPECT_EQ(engine->fired, (std::vector<int>{7, 7, 7}));
    for (float e : engine->elapsed) EXPECT_GE(e, 0.5f);
    for (void* n : engine->nodes) EXPECT_EQ(n, nullptr);
}

TEST_F(SchedulerScriptTest, EntriesRunNewestFirstAndPausedOnesNever) {
    scheduler->scheduleScriptFunc(1, 0.0f, false);
    scheduler->scheduleScriptFunc(2, 0.0f, true);
    scheduler->scheduleScriptFunc(3, 0.0f, false);
    run(2);
    EXPECT_EQ(engine->fired, (std::vector<int>{3, 1}));
}

TEST_F(SchedulerScriptTest, EntryIdsAreConsecutiveAndTheTimeIsScaled) {
    unsigned int a = scheduler->scheduleScriptFunc(1, 0.0f, false);
    unsigned int b = scheduler->scheduleScriptFunc(2, 0.0f, false);
    EXPECT_EQ(b, a + 1);
    scheduler->setTimeScale(2.0f);
    run(2, 0.25f);
    EXPECT_EQ(engine->elapsed, (std::vector<float>{0.5f, 0.5f}));
}

// Entries are walked from newest to oldest, and unscheduling one here only marks it; it is erased
// when the walk next comes to it. So 11 goes in the same update as the call and 13, already
// passed, one update later. The pool must give up its references first, or erasing an entry would
// not destroy it and its handler would not be reported.
TEST_F(SchedulerScriptTest, UnscheduledEntryStopsAndIsErasedWhenTheWalkReachesIt) {
    unsigned int e1 = scheduler->scheduleScriptFunc(11, 0.0f, false);
    scheduler->scheduleScriptFunc(12, 0.0f, false);
    unsigned int e3 = scheduler->scheduleScriptFunc(13, 0.0f, false);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the scheduler holds them alone
    run(1);
    // In 12's callback: 11 is still ahead of the backward walk, 13 already passed.
    engine->onFire = [&](int handler) {
        if (handler != 12) return;
        scheduler->unscheduleScriptEntry(e1);
        scheduler->unscheduleScriptEntry(e3);
        engine->onFire = nullptr;
    };
    run(1);
    EXPECT_EQ(engine->fired, (std::vector<int>{13, 12}));
    EXPECT_EQ(engine->removed, (std::vector<int>{11}));  // erased in this update
    run(1);
    EXPECT_EQ(engine->fired, (std::vector<int>{13, 12, 12}));
    EXPECT_EQ(engine->removed, (std::vector<int>{11, 13}));  // erased in the next one
}

TEST_F(SchedulerScriptTest, UnscheduleAnUnknownEntryChangesNothing) {
    scheduler->scheduleScriptFunc(5, 0.0f, false);
    scheduler->unscheduleScriptEntry(999999);
    run(2);
    EXPECT_EQ(engine->fired, (std::vector<int>{5}));
    EXPECT_TRUE(engine->removed.empty());
}

TEST_F(SchedulerScriptTest, UnscheduleAllFromAScriptCallbackDuringTheWalk) {
    scheduler->scheduleScriptFunc(1, 0.0f, false);
    scheduler->scheduleScriptFunc(2, 0.0f, false);
    scheduler->scheduleScriptFunc(3, 0.0f, false);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the scheduler holds them alone
    run(1);
    engine->onFire = [&](int handler) {
        if (handler == 3) {
            scheduler->unscheduleAll();
            scheduler->scheduleScriptFunc(4, 0.0f, false);
        }
    };
    run(1);
    EXPECT_EQ(engine->fired, (std::vector<int>{3}));
    // unscheduleAll drops the entries in scheduling order, the running one included, although the
    // walk goes the other way. Handlers 2 and 1 never get to fire.
    EXPECT_EQ(engine->removed, (std::vector<int>{1, 2, 3}));
    engine->onFire = nullptr;
    // The entry scheduled from the callback sits where the walk had not yet been, so it
    // started in that same update.
    run(2);
    EXPECT_EQ(engine->fired, (std::vector<int>{3, 4, 4}));
}

TEST_F(SchedulerScriptTest, DestroyingTheSchedulerReleasesTheHandlers) {
    scheduler->scheduleScriptFunc(21, 1.0f, false);
    scheduler->scheduleScriptFunc(22, 1.0f, true);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Empty here shows that the scheduler still holds both entries after the pool let go, so the
    // handlers below are reported by its destruction.
    EXPECT_TRUE(engine->removed.empty());
    scheduler->release();
    scheduler = nullptr;
    EXPECT_EQ(engine->removed, (std::vector<int>{21, 22}));
}

TEST_F(SchedulerScriptTest, EntryOwnsItsTimer) {
    auto* entry = SchedulerScriptHandlerEntry::create(9, 0.75f, true);
    ASSERT_NE(entry->getTimer(), nullptr);
    EXPECT_EQ(entry->getTimer()->getScriptHandler(), 9);
    EXPECT_EQ(entry->getTimer()->getInterval(), 0.75f);
    EXPECT_EQ(entry->getTimer()->getElapsed(), -1.0f);
    EXPECT_TRUE(entry->isPaused());
    EXPECT_FALSE(entry->isMarkedForDeletion());
    entry->markedForDeletion();
    EXPECT_TRUE(entry->isMarkedForDeletion());
    auto* next = SchedulerScriptHandlerEntry::create(0, 0.0f, false);
    EXPECT_EQ(next->getEntryId(), entry->getEntryId() + 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->removed, (std::vector<int>{9}));  // handler 0 is not released
}

// The timer is driven directly, without a scheduler. The first update starts it and the second
// would fire at interval 0, so the empty record is due to handler 0.
TEST_F(SchedulerScriptTest, ScriptTimerWithHandlerZeroSendsNothing) {
    auto* timer = new TimerScriptHandler();
    timer->initWithScriptHandler(0, 0.0f);
    timer->update(0.1f);
    timer->update(0.1f);
    EXPECT_TRUE(engine->fired.empty());
    timer->release();
}

}  // namespace
}  // namespace stage

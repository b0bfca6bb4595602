// Whole director frames of a quad particle system at its capacity allocate nothing on the
// main thread outside the GL calls (the driver's uploads and draws are its own). This
// program's operator new counts while a test asks it to; every form is replaced, so that
// each allocation is freed by the matching function.
#include "ParticleTestSupport.h"
#include "stage/scene/Scene.h"
#include "support/DirectorHarness.h"
#include "support/gl/GLRecorder.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because operator new reads it on whatever thread allocates, while the main thread
// switches it.
std::atomic<bool> g_counting{false};
std::atomic<long> g_engineAllocations{0};
// Set during static initialization, which runs on the main thread. Allocations made before that
// don't compare against it, because g_counting starts as false and is tested first.
const pthread_t g_mainThread = pthread_self();

// Shared by all the forms of operator new; it returns null on failure and leaves throwing to
// allocateOrThrow. An alignment of 0 stands for the forms that take none. Nothing in here may use
// operator new, or it would call itself.
void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (g_counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_mainThread) &&
        !stage::test::GLRecorder::insideGLCall())
        g_engineAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, whereas operator new must give a
    // real pointer for size 0.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
    void* p = allocate(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
// The nothrow forms report failure as null, so they call allocate directly.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
// free takes memory from both malloc and aligned_alloc, and null as well, so the delete forms can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace stage::test {
namespace {

class ParticleAllocationTest : public DrawingTest {
protected:
    void TearDown() override {
        Director::getInstance()->popToRootScene();
        DrawingTest::TearDown();
    }

    // Allocations of the engine in `frames` director frames.
    static long engineAllocationsIn(int frames) {
        // The count is cleared before counting starts and read after it stops, so only the frames
        // in between contribute.
        g_engineAllocations = 0;
        g_counting = true;
        for (int i = 0; i < frames; ++i) frame();
        g_counting = false;
        return g_engineAllocations.load();
    }
    static void frame() {
        // One frame at 60 Hz, rounded to whole microseconds; the clock moves first so that the
        // main loop sees the time as passed.
        FakeClock::advanceMicroseconds(16667);
        Director::getInstance()->mainLoop();
    }
    FakeClock clock;
};

TEST_F(ParticleAllocationTest, FramesOfASystemAtCapacityAllocateNothing) {
    // 50 particles living long, born 3,000 a second: full after the first frames.
    ParticleSystemQuad* system = steadySystem(50, 3000, 100);
    ASSERT_NE(system, nullptr);
    system->setTexture(makeTestTexture(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); }));
    system->setPosition(Vec2(8, 8));
    Scene* scene = Scene::create();
    scene->addChild(system);
    Director* director = Director::getInstance();
    // The director is shared, so a scene may already be running, in which case the new one has to
    // replace it.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    // Warm-up frames, not counted: the scene takes over, first-use allocations happen and the
    // system fills. At 3,000 births a second, a 60 Hz frame brings about 50.
    for (int i = 0; i < 10; ++i) frame();
    // An ASSERT, because a system below capacity would make the zero counts that follow say
    // little.
    ASSERT_EQ(system->getParticleCount(), 50);

    EXPECT_EQ(engineAllocationsIn(10), 0) << "visible";
    // Six vertices for each of the 50 particles, 300 in all, show that the counted frames really
    // drew.
    EXPECT_EQ(renderer()->getDrawnVertices(), 50 * 6);
    system->setVisible(false);
    // One uncounted frame lets the change to hidden settle before counting begins again.
    frame();
    EXPECT_EQ(engineAllocationsIn(10), 0) << "hidden";
    EXPECT_EQ(system->getParticleCount(), 50);

    // The count itself works: an allocation outside GL is seen.
    g_engineAllocations = 0;
    g_counting = true;
    auto* probe = new int(1);
    // Counting stops before the check, so that only the probe is counted and nothing the test
    // framework allocates.
    g_counting = false;
    delete probe;
    EXPECT_EQ(g_engineAllocations.load(), 1);
}

}  // namespace
}  // namespace stage::test

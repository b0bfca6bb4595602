// The simulation: emission counting, the two emitter modes, position types, deltas,
// stopping, resetting and removal, with every variance 0 so the numbers are exact.
#include "ParticleTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace stage::test {
namespace {

class ParticleSystemTest : public DrawingTest {};

TEST_F(ParticleSystemTest, EmissionNeedsMoreThanAPeriodAndCarriesTheRemainder) {
    // A period of 0.25 s: half a second holds exactly two periods, and the strict
    // comparison emits only one of them; the other waits in the counter.
    ParticleSystemQuad* system = steadySystem(100, 4, 10);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 1);
    EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.25f);
    // The 0.25 s left over plus this 0.25 s make 0.5 s again, so one more is emitted and one
    // period is left waiting.
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.25f);
    // A long frame emits several at once, up to the total.
    ParticleSystemQuad* small = steadySystem(5, 4, 100);
    // Ten seconds hold 40 periods of 0.25 s, far more than the 5 places, so the total is what ends
    // the emission.
    small->update(10.0f);
    EXPECT_EQ(small->getParticleCount(), 5);
    EXPECT_TRUE(small->isFull());
}

TEST_F(ParticleSystemTest, DurationEndsEmissionOnceElapsedPassesIt) {
    ParticleSystemQuad* system = steadySystem(100, 4, 10);
    system->setDuration(1);
    system->update(0.5f);
    // Elapsed time is now exactly 1.0. The comparison with the duration is strict, so emission
    // ends only in the third update, which would take it to 1.5.
    system->update(0.5f);
    EXPECT_TRUE(system->isActive()) << "elapsed equal to the duration still emits";
    system->update(0.5f);
    EXPECT_FALSE(system->isActive());
    // Stopping sets the elapsed time to the duration, so it reads 1.0 and not 1.5, and it clears
    // the emission counter, so no waiting period is left over.
    EXPECT_FLOAT_EQ(system->getElapsed(), 1.0f);
    EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.0f);
    const int count = system->getParticleCount();
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), count) << "live particles keep living, none are born";
}

TEST_F(ParticleSystemTest, ZeroRateEmitsNothingAndNeverRunsOut) {
    ParticleSystemQuad* system = steadySystem(100, 0, 10);
    system->setDuration(0.1f);
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    // At rate 0 elapsed time isn't counted either. That is why a full second doesn't use up the
    // 0.1 s duration and the system stays active.
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, NewbornIsAgedAndMovedInItsFirstUpdate) {
    ParticleSystemQuad* system = steadySystem(1, 4, 10);
    system->setSpeed(8);
    system->setAngle(0);
    system->setGravity(Vec2(0, -4));
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // One particle is born in this update, and the whole 0.5 s is then applied to it, although its
    // period ended earlier in the frame: its life goes from 10 to 9.5.
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 1);
    const sParticle& p = system->getParticles()[0];
    EXPECT_FLOAT_EQ(p.timeToLive, 9.5f);
    EXPECT_FLOAT_EQ(p.dir.x, 8.0f);
    // Gravity changes the velocity first: 0 - 4 * 0.5 = -2. The new velocity then moves the
    // particle, giving y = -2 * 0.5 = -1. Moving before accelerating would leave y at 0.
    EXPECT_FLOAT_EQ(p.dir.y, -2.0f);
    EXPECT_FLOAT_EQ(p.pos.x, 4.0f);
    EXPECT_FLOAT_EQ(p.pos.y, -1.0f);
}

struct GravityCase {
    const char* name;
    float radial, tangential;
    int yCoordFlipped;
    Vec2 expected;  // after one update of 0.5 s from (4, 0) at rest
};

TEST_F(ParticleSystemTest, GravityModeAccelerations) {
    // From (4, 0) the radial direction is (1, 0) and the tangential one (0, 1). An acceleration of
    // 2 over 0.5 s gives a velocity of 1, and that over 0.5 s a displacement of 0.5 along the
    // direction concerned.
    const GravityCase cases[] = {
        {"radial", 2, 0, 1, Vec2(4.5f, 0)},
        {"tangential", 0, 2, 1, Vec2(4, 0.5f)},
        {"both", 2, 2, 1, Vec2(4.5f, 0.5f)},
        // The flip negates the whole displacement.
        {"flipped", 2, 2, -1, Vec2(3.5f, -0.5f)},
    };
    for (const GravityCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap list = stillDotList();
        list["particleLifespan"] = Value(10.0);
        list["radialAcceleration"] = Value(c.radial);
        list["tangentialAcceleration"] = Value(c.tangential);
        list["yCoordFlipped"] = Value(c.yCoordFlipped);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        // The particle has to start away from the origin, since a position of (0, 0) gives no
        // direction for radial or tangential acceleration to act along.
        system->setSourcePosition(Vec2(4, 0));
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        system->addParticle();  // the list's rate (1 per 10 s) would wait
        system->update(0.5f);
        ASSERT_EQ(system->getParticleCount(), 1);
        EXPECT_NEAR(system->getParticles()[0].pos.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(system->getParticles()[0].pos.y, c.expected.y, 1e-5f);
    }
}

TEST_F(ParticleSystemTest, RadiusModeTurnsAndGrowsAndFlipsOnlyY) {
    for (int flip : {1, -1}) {
        SCOPED_TRACE(flip);
        ValueMap list = stillDotList();
        list["emitterType"] = Value(1);
        list["particleLifespan"] = Value(5.0);
        list["maxRadius"] = Value(10.0);
        list["minRadius"] = Value(20.0);
        list["rotatePerSecond"] = Value(90.0);
        list["yCoordFlipped"] = Value(flip);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        system->addParticle();
        system->update(0.5f);
        ASSERT_EQ(system->getParticleCount(), 1);
        const sParticle& p = system->getParticles()[0];
        // The radius goes from 10 to 20 over a life of 5 s, so by 2 a second: 10 + 2 * 0.5 = 11.
        EXPECT_FLOAT_EQ(p.radius, 11.0f);
        // The key is in degrees and the record in radians: 90 degrees a second for 0.5 s is 45
        // degrees, or 0.7853982.
        EXPECT_NEAR(p.angle, 0.7853982f, 1e-6f);
        // The position is the negated cosine and sine times the radius, about -7.78 on each axis.
        // The flip factor is applied to y alone, unlike gravity mode, where it turns the whole
        // displacement.
        EXPECT_NEAR(p.pos.x, -std::cos(0.7853982f) * 11, 1e-4f);
        EXPECT_NEAR(p.pos.y, -std::sin(0.7853982f) * 11 * flip, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, EndRadiusMinusOneKeepsTheRadiusButStillDraws) {
    // Both radius draws are taken either way, so the next particle's draws line up.
    auto drawsOf = [](float endRadius) {
        ParticleSystemQuad* system = steadySystem(1, 4, 10);
        system->setEmitterMode(ParticleSystem::EmitterMode::RADIUS);
        system->setStartRadius(7);
        system->setEndRadius(endRadius);
        // Seeding right before the birth makes the next std::rand() depend only on how many
        // numbers addParticle took.
        std::srand(7);
        system->addParticle();
        const float deltaRadius = system->getParticles()[0].deltaRadius;
        return std::make_pair(deltaRadius, std::rand());
    };
    const auto kept = drawsOf(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    const auto changing = drawsOf(17);
    EXPECT_FLOAT_EQ(kept.first, 0.0f);
    // (17 - 7) / 10 s of life = 1 a second, so the second run does change its radius while the
    // draw count stays the same.
    EXPECT_FLOAT_EQ(changing.first, 1.0f);
    EXPECT_EQ(kept.second, changing.second);
}

TEST_F(ParticleSystemTest, EndSizeMinusOneTakesNoDraw) {
    auto nextDraw = [](float endSize) {
        ParticleSystemQuad* system = steadySystem(1, 4, 10);
        system->setEndSize(endSize);
        // The seed is the same as for the reference sequence below, so the two can be compared
        // number by number.
        std::srand(11);
        system->addParticle();
        return std::rand();
    };
    std::srand(11);
    // Draws of one gravity-mode particle with a kept size: life, 2 position, 8 colour,
    // start size, 2 spin, angle, speed, radial and tangential.
    for (int i = 0; i < 18; ++i) std::rand();
    // This is the 19th number after the seed. Draws are taken even though every variance is 0, so
    // a birth with a kept size has to leave exactly this one next.
    const int expectedNext = std::rand();
    EXPECT_EQ(nextDraw(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE), expectedNext);
    // A real end size takes one more draw for its variance, which uses up the 19th number and
    // shifts what follows.
    EXPECT_NE(nextDraw(30), expectedNext);
}

TEST_F(ParticleSystemTest, ColourSizeAndSpinChangeByTheirDeltas) {
    ParticleSystemQuad* system = steadySystem(1, 4, 2);
    system->setStartColor(Color4F(1, 0, 0, 1));
    system->setEndColor(Color4F(0, 0, 1, 0));
    system->setStartSize(10);
    system->setEndSize(20);
    system->setStartSpin(0);
    system->setEndSpin(90);
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 1);
    const sParticle& p = system->getParticles()[0];
    // Each delta is (end - start) / life, so red changes by (0 - 1) / 2 = -0.5 a second and
    // reaches 1 - 0.25 = 0.75 after half a second. Size follows the same rule: 10 + 5 * 0.5 =
    // 12.5, and so does spin: 45 * 0.5 = 22.5.
    EXPECT_FLOAT_EQ(p.deltaColor.r, -0.5f);
    EXPECT_FLOAT_EQ(p.color.r, 0.75f);
    EXPECT_FLOAT_EQ(p.color.b, 0.25f);
    EXPECT_FLOAT_EQ(p.color.a, 0.75f);
    EXPECT_FLOAT_EQ(p.size, 12.5f);
    EXPECT_FLOAT_EQ(p.rotation, 22.5f);
}

TEST_F(ParticleSystemTest, StartColourIsClampedAndRotationFollowsDirection) {
    ParticleSystemQuad* system = steadySystem(1, 4, 2);
    system->setStartColor(Color4F(2, -1, 0.5f, 1));
    system->setSpeed(10);
    system->setAngle(90);
    system->setRotationIsDir(true);
    // No update follows, so the values checked below are those set at birth. The colour 2 is cut
    // to 1 and -1 to 0, while 0.5 lies within the range and stays.
    system->addParticle();
    const sParticle& p = system->getParticles()[0];
    EXPECT_FLOAT_EQ(p.color.r, 1.0f);
    EXPECT_FLOAT_EQ(p.color.g, 0.0f);
    EXPECT_FLOAT_EQ(p.color.b, 0.5f);
    // The direction angle of 90 runs counter-clockwise and the particle's rotation clockwise,
    // hence the change of sign.
    EXPECT_NEAR(p.rotation, -90.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, ZeroLifeDiesInItsFirstUpdate) {
    ParticleSystemQuad* system = steadySystem(3, 4, 0);
    system->setLifeVar(0);
    system->addParticle();
    EXPECT_FLOAT_EQ(system->getParticles()[0].timeToLive, 0.0f);
    // With the rate at 0 the update can't put a new particle in the place of the dead one, so the
    // count shows the death alone.
    system->setEmissionRate(0);
    // No time passes here, yet the particle dies. A remaining life of exactly 0 therefore counts
    // as dead, without having to drop below it.
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, DeathMovesTheLastLiveRecordIntoTheGap) {
    ParticleSystemQuad* system = steadySystem(3, 0, 10);
    for (int i = 0; i < 3; ++i) {
        // The x position serves as a label: the records start as 0, 1, 2, and with no speed they
        // keep those values.
        system->setSourcePosition(Vec2(static_cast<float>(i), 0));
        system->addParticle();
    }
    const_cast<sParticle*>(system->getParticles())[0].timeToLive = 0.1f;
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 2);
    // The records go from 0, 1, 2 to 2, 1. Filling the gap from the end avoids shifting the rest
    // but changes their order, so an index doesn't identify a particle from one update to the
    // next.
    EXPECT_FLOAT_EQ(system->getParticles()[0].pos.x, 2.0f);
    EXPECT_FLOAT_EQ(system->getParticles()[1].pos.x, 1.0f);
    EXPECT_EQ(system->getParticleIdx(), 2);
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhatMovingTheEmitterDoes) {
    struct Case {
        ParticleSystem::PositionType type;
        float afterNodeMoves;    // particle centre x after the node moves by +5
        float afterParentMoves;  // ... after its parent moves by +3 as well
    };
    const Case cases[] = {
        // Free particles stay where they are in the world: they move against the node.
        {ParticleSystem::PositionType::FREE, -5, -8},
        // Relative ones follow the parent but not the node itself.
        {ParticleSystem::PositionType::RELATIVE, -5, -5},
        // Grouped ones move with the node.
        {ParticleSystem::PositionType::GROUPED, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        ParticleSystemQuad* system = steadySystem(1, 4, 10);
        parent->addChild(system);
        system->setPositionType(c.type);
        // The single place is filled here while node and parent both stand at the origin. As the
        // system is then full, later updates only move this particle.
        system->update(0.5f);
        ASSERT_EQ(system->getParticleCount(), 1);
        EXPECT_FLOAT_EQ(quadCentre(system->getQuads()[0]).x, 0.0f);
        system->setPosition(Vec2(5, 0));
        // Quads are in the node's own space and are rewritten by an update, so moving the node
        // shows in them only after this call. A free particle left at world x 0 lies at 0 - 5 = -5
        // seen from the node, and at 0 - 8 = -8 once the parent has moved too.
        system->update(0.1f);
        EXPECT_FLOAT_EQ(quadCentre(system->getQuads()[0]).x, c.afterNodeMoves);
        parent->setPosition(Vec2(3, 0));
        system->update(0.1f);
        EXPECT_FLOAT_EQ(quadCentre(system->getQuads()[0]).x, c.afterParentMoves);
    }
}

TEST_F(ParticleSystemTest, StopKeepsParticlesAndResetKillsThemNextUpdate) {
    ParticleSystemQuad* system = steadySystem(10, 4, 10);
    system->update(1.0f);
    // One second holds four periods of 0.25 s, and the strict comparison leaves the last one
    // waiting, so three are born.
    ASSERT_EQ(system->getParticleCount(), 3);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 3);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    // Resetting walks over the three live records and ends their lives, but they are taken out
    // only by the next update. The index shows how far that walk went, which is why the second
    // reset below, with nothing alive, gives 0.
    EXPECT_EQ(system->getParticleIdx(), 3);
    // Without this the active emitter could bear new particles in the same update and hide the
    // removal.
    system->setEmissionRate(0);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0);

    system->resetSystem();
    EXPECT_EQ(system->getParticleIdx(), 0);
}

TEST_F(ParticleSystemTest, AutoRemovalLeavesTheParentWhenTheLastParticleDies) {
    Node* parent = Node::create();
    ParticleSystemQuad* system = steadySystem(1, 1, 0.5f);
    // The emitter has an infinite duration and isn't stopped, so removal doesn't wait for emission
    // to end.
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    system->update(1.5f);  // one born (the counter keeps 0.5) and aged 1.5 s: it dies at once
    EXPECT_EQ(parent->getChildrenCount(), 0) << "a running emitter whose particles all died removes itself";
}

TEST_F(ParticleSystemTest, SchedulesItsUpdateWhileRunning) {
    Scene* scene = Scene::create();
    ParticleSystemQuad* system = steadySystem(10, 4, 10);
    scene->addChild(system);
    // Entering the scene is what schedules the update; the scheduler is then driven by hand, so
    // the test doesn't depend on real time.
    scene->onEnter();
    Director::getInstance()->getScheduler()->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 1);
    scene->onExit();
    Director::getInstance()->getScheduler()->update(0.5f);
    // If the system were still scheduled, the 0.25 s left over plus 0.5 s would have borne two
    // more, making 3.
    EXPECT_EQ(system->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, BlendRules) {
    Texture2D* straight = solid(2, 2, Color4B(255, 0, 0, 255));
    Texture2D* premultiplied = makeTestTexture(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }, true);
    ParticleSystemQuad* system = steadySystem(1, 1, 1);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    system->setTexture(straight);
    // Setting a texture with straight alpha replaces the premultiplied default, since that blend
    // would add the colour without scaling it by alpha.
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(system->isOpacityModifyRGB());
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    // Switching additive off doesn't bring back a saved blend in general terms; the result here is
    // the one that suits the straight texture.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    system->setTexture(premultiplied);
    system->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(system->isOpacityModifyRGB());
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isOpacityModifyRGB()) << "the additive blend keeps what the texture set";
}

TEST_F(ParticleSystemTest, CapacityOutOfRangeIsRefused) {
    // Both values lie one step outside the range from 0 to MAX_PARTICLES, and creation returns
    // null for either class.
    for (int n : {-1, ParticleSystem::MAX_PARTICLES + 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(n), nullptr);
        EXPECT_EQ(ParticleSystem::createWithTotalParticles(n), nullptr);
    }
    ParticleSystemQuad* empty = ParticleSystemQuad::createWithTotalParticles(0);
    ASSERT_NE(empty, nullptr);
    empty->setEmissionRate(100);
    // A capacity of 0 is valid: 100 periods pass, but with no place to fill nothing is emitted.
    empty->update(1);
    EXPECT_EQ(empty->getParticleCount(), 0);

    ParticleSystemQuad* system = steadySystem(4, 1, 1);
    system->setTotalParticles(-5);
    // An out-of-range total is ignored on a live system, so the old capacity and its storage stay
    // in use.
    EXPECT_EQ(system->getTotalParticles(), 4);
}

TEST_F(ParticleSystemTest, ReadingASmallerListDropsTheLiveParticles) {
    ParticleSystemQuad* system = steadySystem(50, 4, 100);
    // Twenty seconds hold 80 periods but there are only 50 places, so unused emission time stays
    // in the counter and outlives the new list below.
    system->update(20.0f);
    ASSERT_EQ(system->getParticleCount(), 50);
    ValueMap list = stillDotList(5);
    ASSERT_TRUE(system->initWithDictionary(list));
    // Fifty live particles can't fit into five records, so the count has to fall to 0 along with
    // the capacity.
    EXPECT_EQ(system->getParticleCount(), 0);
    system->addParticle();
    system->update(5.0f);  // the carried counter fills the five; no record past them is touched
    // The new rate is 5 / 10 = 0.5 a second, a period of 2 s. Five seconds alone would bear two,
    // making three with the one added by hand, so reaching five needs the carried time.
    EXPECT_EQ(system->getParticleCount(), 5);
}

TEST_F(ParticleSystemTest, PlainSystemTotalPastItsRecordsEmitsOnlyIntoRecords) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(3);
    ASSERT_NE(system, nullptr);
    system->setTotalParticles(10);  // stored only: there are still three records
    // The life has to outlast the 0.5 s update; otherwise the newborns would die within it and the
    // count would say nothing about how many were emitted.
    system->setLife(10);
    system->setEmissionRate(std::numeric_limits<float>::infinity());  // every free slot at once
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 3);
}

}  // namespace
}  // namespace stage::test

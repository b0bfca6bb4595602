// Quads of self-rendering systems: colour bytes, corners, texture coordinates, capacity
// changes, and what they draw on the headless surface.
#include "ParticleTestSupport.h"

#include "stage/scene/SpriteFrame.h"

namespace stage::test {
namespace {

// Gives a system one or a few particles, updates it and inspects the quads it wrote, the arrays it
// keeps or the pixels it draws. dotAtCentre() supplies a single live particle in the middle of the
// surface, and quadrants() a texture whose colours show which part was sampled. The drawing tests
// change the system first, update it and only then draw. Tests of textures and capacity read the
// quad array directly, since coordinates are kept there even for slots without a live particle.
class ParticleSystemQuadTest : public DrawingTest {
protected:
    // One still particle of `size` points at (8, 8) in a system at the origin.
    static ParticleSystemQuad* dotAtCentre(float size, Texture2D* texture) {
        // Capacity 1 keeps the dot alone however often a test updates it again. Size and position
        // are set before the update that gives birth to it.
        ParticleSystemQuad* system = steadySystem(1, 4, 100);
        system->setSourcePosition(Vec2(8, 8));
        system->setStartSize(size);
        // A null texture leaves the system without one, for tests that choose their own or want
        // none.
        if (texture != nullptr) system->setTexture(texture);
        system->update(0.5f);
        EXPECT_EQ(system->getParticleCount(), 1);
        return system;
    }

    // Four quadrants, first row = top: red, green over blue, yellow.
    static Texture2D* quadrants() {
        return texture(16, 16, [](int x, int y) {
            if (y < 8) return x < 8 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
            return x < 8 ? Color4B(0, 0, 255, 255) : Color4B(255, 255, 0, 255);
        });
    }
};

TEST_F(ParticleSystemQuadTest, ColourBytesAreTruncatedWithOrWithoutOpacity) {
    struct Case {
        bool opacityModifyRGB;
        Color4B expected;
    };
    // Start and end colour are equal, so time does not matter. With opacity applied, red is 1 *
    // 0.5 * 255 = 127.5 and green 0.5 * 0.5 * 255 = 63.75, stored as 127 and 63; rounding would
    // give 128 and 64. Without it, red stays 255 and green becomes 127.
    for (const Case& c : {Case{true, Color4B(127, 63, 0, 127)}, Case{false, Color4B(255, 127, 0, 127)}}) {
        SCOPED_TRACE(c.opacityModifyRGB);
        ParticleSystemQuad* system = steadySystem(1, 4, 10);
        system->setStartColor(Color4F(1, 0.5f, 0, 0.5f));
        system->setEndColor(Color4F(1, 0.5f, 0, 0.5f));
        system->setOpacityModifyRGB(c.opacityModifyRGB);
        system->update(0.5f);
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_EQ(corner->colors.r, c.expected.r);
            EXPECT_EQ(corner->colors.g, c.expected.g);
            EXPECT_EQ(corner->colors.b, c.expected.b);
            EXPECT_EQ(corner->colors.a, c.expected.a);
        }
    }
}

TEST_F(ParticleSystemQuadTest, CornersUnrotatedAndTurnedClockwise) {
    struct Case {
        float rotation;
        // Corners lie 2 from the centre on each axis. A clockwise quarter turn takes an offset (x,
        // y) to (y, -x), so bottom-left (-2, -2) becomes (-2, 2), which is (8, 22).
        Vec2 bl, br, tl, tr;
    };
    // A particle of size 4 at (10, 20).
    const Case cases[] = {
        {0, Vec2(8, 18), Vec2(12, 18), Vec2(8, 22), Vec2(12, 22)},
        // A quarter turn clockwise carries bottom-left to the top-left place.
        {90, Vec2(8, 22), Vec2(8, 18), Vec2(12, 22), Vec2(12, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        ParticleSystemQuad* system = steadySystem(1, 4, 10);
        system->setSourcePosition(Vec2(10, 20));
        system->setStartSize(4);
        system->setStartSpin(c.rotation);
        // Equal start and end spin keep the angle constant over the particle's life.
        system->setEndSpin(c.rotation);
        system->update(0.5f);
        const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
        const std::pair<const V3F_C4B_T2F*, Vec2> corners[] = {{&q.bl, c.bl}, {&q.br, c.br}, {&q.tl, c.tl}, {&q.tr, c.tr}};
        for (const auto& corner : corners) {
            EXPECT_NEAR(corner.first->vertices.x, corner.second.x, 1e-4f);
            EXPECT_NEAR(corner.first->vertices.y, corner.second.y, 1e-4f);
            EXPECT_EQ(corner.first->vertices.z, 0.0f);
        }
    }
}

TEST_F(ParticleSystemQuadTest, IndicesAndDescription) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(250);
    ASSERT_NE(system, nullptr);
    const GLushort expected[] = {4, 5, 6, 7, 6, 5};
    // Looks at the second quad, because the first has base 0 and would not show a missing offset.
    // Each quad takes six indices over four vertices, so this one starts at index 6 with vertex 4.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(system->getIndices()[6 + i], expected[i]);
    system->setTag(5);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 5, Total Particles = 250>");
    EXPECT_EQ(ParticleSystemQuad::create()->getTotalParticles(), 150);
}

TEST_F(ParticleSystemQuadTest, TextureRectGivesTexCoordsInEverySlot) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(3);
    system->setTextureWithRect(texture(64, 64, [](int, int) { return Color4B(255, 255, 255, 255); }),
                               Rect(0, 0, 16, 16));
    // No particle has been born, yet each slot must have its coordinates: 16 / 64 = 0.25 of the
    // texture, with v = 0 at the image's top.
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.0f);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.0f);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.25f);
        EXPECT_FLOAT_EQ(q.br.texCoords.v, 0.25f);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, 0.25f);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.25f);
    }
}

TEST_F(ParticleSystemQuadTest, SameTextureNameKeepsTheObjectButResetsCoordinates) {
    Texture2D* tex = quadrants();
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setTextureWithRect(tex, Rect(8, 0, 8, 8));
    EXPECT_FLOAT_EQ(system->getQuads()[0].tl.texCoords.u, 0.5f);
    // Setting the texture it already has must still widen the coordinates from the right half,
    // which began at 8 / 16 = 0.5, to the full 0 to 1.
    system->setTexture(tex);
    EXPECT_EQ(system->getTexture(), tex);
    EXPECT_FLOAT_EQ(system->getQuads()[0].tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
}

TEST_F(ParticleSystemQuadTest, DrawsItsParticleWhereItLives) {
    ParticleSystemQuad* system = dotAtCentre(4, solid(2, 2, Color4B(255, 0, 0, 255)));
    drawOn(system);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{255, 0, 0, 255}));
    // The dot spans 6 to 10 on both axes, so (6, 6) is its first covered pixel and (12, 8) lies
    // outside. That makes 4 * 4 = 16 red pixels.
    EXPECT_TRUE(PixelNear(readPixel(6, 6), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(2, 2), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), Pixel{0, 0, 0, 0}));
    EXPECT_EQ(countNear(Pixel{255, 0, 0, 255}), 16);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
}

TEST_F(ParticleSystemQuadTest, DrawsTheSubRectangleChosenByTextureRect) {
    ParticleSystemQuad* system = dotAtCentre(4, nullptr);
    // The top-right quadrant of the image is green.
    system->setTextureWithRect(quadrants(), Rect(8, 0, 8, 8));
    system->update(0.01f);
    drawOn(system);
    EXPECT_EQ(countNear(Pixel{0, 255, 0, 255}), 16);
    EXPECT_EQ(countNear(Pixel{255, 0, 0, 255}), 0);
}

TEST_F(ParticleSystemQuadTest, NothingToDrawGivesNoCommand) {
    // No live particle.
    ParticleSystemQuad* empty = steadySystem(1, 0, 10);
    // Has a texture but emits nothing, so only the lack of particles can explain the missing draw.
    // The second half reverses this.
    empty->setTexture(solid(2, 2, Color4B(255, 0, 0, 255)));
    empty->update(0.5f);
    drawOn(empty);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    // Live particles but no texture.
    ParticleSystemQuad* untextured = dotAtCentre(4, nullptr);
    drawOn(untextured);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    EXPECT_EQ(countNear(Pixel{0, 0, 0, 0}), kWidth * kHeight);
}

TEST_F(ParticleSystemQuadTest, NullTextureOrFrameRemovesOrKeeps) {
    Texture2D* tex = quadrants();
    ParticleSystemQuad* system = dotAtCentre(4, nullptr);
    system->setTextureWithRect(tex, Rect(8, 0, 8, 8));
    system->setDisplayFrame(nullptr);
    EXPECT_EQ(system->getTexture(), tex);

    // A null texture with a rectangle drops the texture but ignores the rectangle, so the left
    // edge stays at 8 / 16 = 0.5.
    system->setTextureWithRect(nullptr, Rect(0, 0, 4, 4));
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(system->getQuads()[0].tl.texCoords.u, 0.5f) << "coordinates untouched";
    system->setTexture(tex);
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
    // The particle is still alive here, so the missing texture alone keeps the system from
    // drawing.
    system->update(0.01f);
    drawOn(system);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
}

TEST_F(ParticleSystemQuadTest, DisplayFrameTakesTheFramesWholeTexture) {
    Texture2D* tex = quadrants();
    ParticleSystemQuad* system = dotAtCentre(4, nullptr);
    // The frame covers only a quarter of the texture, but its rectangle is not used: u ends at 1
    // and not at 8 / 16 = 0.5.
    system->setDisplayFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 8, 8)));
    EXPECT_EQ(system->getTexture(), tex);
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
}

TEST_F(ParticleSystemQuadTest, GrowingDiscardsParticlesAndShrinkingKeepsTheArrays) {
    ParticleSystemQuad* system = steadySystem(4, 4, 100);
    system->setTexture(solid(2, 2, Color4B(255, 0, 0, 255)));
    system->update(1.0f);
    // One second at four a second gives three, not four: a birth needs more than a full period of
    // 0.25 s to have built up.
    ASSERT_EQ(system->getParticleCount(), 3);

    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2);
    EXPECT_EQ(system->getAllocatedParticles(), 4);
    // Stops emission so that new births cannot hide whether the old particles are gone.
    system->setEmissionRate(0);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0) << "the reset kills every live particle";

    system->setTotalParticles(4);  // within the allocation: the quads are still there
    system->setEmissionRate(4);
    system->update(10.0f);
    EXPECT_EQ(system->getParticleCount(), 4);

    // Beyond the four allocated, so the arrays must grow. The last slot is checked as well: it
    // needs coordinates, and its indices start at vertex 39 * 4 = 156.
    system->setTotalParticles(40);
    EXPECT_EQ(system->getAllocatedParticles(), 40);
    EXPECT_EQ(system->getParticleCount(), 0) << "growing clears the records";
    EXPECT_FLOAT_EQ(system->getQuads()[39].tr.texCoords.u, 1.0f);
    EXPECT_EQ(system->getIndices()[39 * 6], 156);
    system->update(20.0f);
    EXPECT_EQ(system->getParticleCount(), 40);
}

TEST_F(ParticleSystemQuadTest, RecreatedRendererBuffersStillDraw) {
    ParticleSystemQuad* system = dotAtCentre(4, solid(2, 2, Color4B(0, 0, 255, 255)));
    // Calls the handler directly, with no event, in place of a real loss of the renderer. The draw
    // afterwards must still produce the full 16 pixels.
    system->listenRendererRecreated(nullptr);
    system->update(0.01f);
    drawOn(system);
    EXPECT_EQ(countNear(Pixel{0, 0, 255, 255}), 16);
}

}  // namespace
}  // namespace stage::test

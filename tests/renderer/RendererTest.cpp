/*
 * Checks the renderer from the sorting of single queues up to whole frames. Commands are added to
 * queues, sorted by global z, walked with groups entered at their place, and merged into shared
 * draws where quads have equal material IDs. Order is observed through labels that custom commands
 * write to a log, batching through recorded GL calls, and the result through pixels read back.
 * Queues hold plain pointers, so commands must stay alive and in place until the frame ends.
 * Further tests cover objects held for that time and draw functions that change the queues during
 * the walk.
 */
#include "stage/renderer/BatchCommand.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/renderer/MeshCommand.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/renderer/RenderQueue.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "tests/renderer/RenderTestSupport.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::GLRecorder;
using test::InstalledRenderer;
using test::makeQuad;
using test::Pixel;
using test::PixelNear;

const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
// The colour read where nothing was drawn.
const Pixel kClear = {0, 0, 0, 0};

// A custom command that appends its label to a log when drawn.
struct Marker {
    // The label is copied into the function, but the log is only pointed to and must outlive the
    // marker. A queue keeps the address of the command, so a marker must not move once it is
    // queued.
    Marker(float z, std::string label, std::vector<std::string>* log) {
        command.init(z);
        command.func = [log, label] { log->push_back(label); };
    }
    CustomCommand command;
};

TEST(RenderQueueTest, ListsByGlobalZWithZeroInInsertionOrder) {
    std::vector<std::string> log;
    Marker m1(-1, "-1", &log), a(0, "A", &log), b(0, "B", &log), p1(1, "+1", &log), m2(-2, "-2", &log);
    RenderQueue queue;
    // Pushed out of order on purpose: -1, A, +1, B, -2. Sorting must move the negatives to the
    // front and +1 to the back, while A and B keep the order in which they came.
    for (Marker* m : {&m1, &a, &p1, &b, &m2}) queue.push_back(&m->command);
    queue.sort();
    ASSERT_EQ(queue.size(), 5);
    std::vector<RenderCommand*> order;
    for (ssize_t i = 0; i < queue.size(); ++i) order.push_back(queue[i]);
    EXPECT_EQ(order, (std::vector<RenderCommand*>{&m2.command, &m1.command, &a.command, &b.command, &p1.command}));
    // An index equal to the size gives null instead of reading past the end.
    EXPECT_EQ(queue[5], nullptr);
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
}

// Many commands of one non-zero z: an unstable sort would shuffle them.
TEST(RenderQueueTest, EqualNonZeroGlobalZKeepsInsertionOrder) {
    std::vector<std::string> log;
    // A deque leaves existing elements where they are when it grows at the end. A vector would
    // move its markers and leave the queue with stale pointers.
    std::deque<Marker> markers;
    RenderQueue queue;
    std::vector<RenderCommand*> expected;
    for (int i = 0; i < 64; ++i) {
        // Even numbers get z -2 and odd ones +2, so each sign has 32 equal commands. The expected
        // order is therefore 0, 2, 4 up to 62, followed by 1, 3, 5 up to 63.
        markers.emplace_back(i % 2 ? 2.0f : -2.0f, std::to_string(i), &log);
        queue.push_back(&markers.back().command);
    }
    for (int i = 0; i < 64; i += 2) expected.push_back(&markers[static_cast<size_t>(i)].command);
    for (int i = 1; i < 64; i += 2) expected.push_back(&markers[static_cast<size_t>(i)].command);
    queue.sort();
    std::vector<RenderCommand*> order;
    for (ssize_t i = 0; i < queue.size(); ++i) order.push_back(queue[i]);
    EXPECT_EQ(order, expected);
}

TEST(RenderCommandTest, QuadMaterialIdKeysOnProgramNotState) {
    // This is a plain TEST without the GL fixture, so the context that the program cache needs
    // must be made here.
    ASSERT_TRUE(test::GLTest::ensureContext());
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* first = GLProgramState::create(program);
    GLProgramState* second = GLProgramState::create(program);
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 1, 1);
    QuadCommand a, b, c;
    a.init(0, 7, first, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    b.init(0, 7, second, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    c.init(0, 8, second, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(a.getMaterialID(), 0u);
    // Two separate states of one program give the same ID, so quads of different nodes can share a
    // draw; the texture change from 7 to 8 alone gives another ID.
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    EXPECT_NE(a.getMaterialID(), c.getMaterialID());

    // Only a new alpha texture: nothing but the per-frame fields change.
    a.init(3, 7, first, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 99);
    // The second init repeats texture 7, the same state and the same blend, so the material is
    // left alone and 99 is not taken up. The global order still goes from 0 to 3.
    EXPECT_EQ(a.getAlphaTextureID(), 0u);
    EXPECT_EQ(a.getGlobalOrder(), 3.0f);

    // A program with a uniform of its own never merges.
    GLProgramState* withUniform = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    // Guards the check below: without a uniform, the program would say nothing about the case
    // under test.
    ASSERT_GT(withUniform->getUniformCount(), 0);
    c.init(0, 7, withUniform, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY);
    // 0 is the ID of a command that must not be merged with its neighbours, which is why the
    // mergeable quads above are checked to differ from it.
    EXPECT_EQ(c.getMaterialID(), 0u);
}

// The ID is built from addresses and numbers alone, so plain ints serve as state and mesh and no
// GL context is needed. After the baseline, each call changes exactly one of the four parts and
// sets the others back.
TEST(RenderCommandTest, MeshMaterialIdChangesWithEachPart) {
    int state = 0, otherState = 0, mesh = 0, otherMesh = 0;
    MeshCommand a, b;
    a.genMaterialID(5, &state, &mesh, BlendFunc::ADDITIVE);
    b.genMaterialID(5, &state, &mesh, BlendFunc::ADDITIVE);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    const uint32_t base = a.getMaterialID();
    b.genMaterialID(6, &state, &mesh, BlendFunc::ADDITIVE);
    EXPECT_NE(b.getMaterialID(), base);
    b.genMaterialID(5, &otherState, &mesh, BlendFunc::ADDITIVE);
    EXPECT_NE(b.getMaterialID(), base);
    b.genMaterialID(5, &state, &otherMesh, BlendFunc::ADDITIVE);
    EXPECT_NE(b.getMaterialID(), base);
    b.genMaterialID(5, &state, &mesh, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_NE(b.getMaterialID(), base);
}

TEST(RenderCommandTest, GroupIdsAreReusedAfterRelease) {
    // Declared before the groups so that it is destroyed after them: they still find the renderer
    // that gave them their queue IDs. No GL is needed for handing out IDs.
    InstalledRenderer installed(false);
    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    auto third = std::make_unique<GroupCommand>();
    const int secondID = second->getRenderQueueID();
    EXPECT_GT(first->getRenderQueueID(), 0);
    EXPECT_NE(first->getRenderQueueID(), secondID);
    // Destroying the group gives its ID back, and the next group made takes it.
    second.reset();
    GroupCommand fourth;
    EXPECT_EQ(fourth.getRenderQueueID(), secondID);
    // No queue was made for the fourth: the next new one follows the third's.
    GroupCommand fifth;
    EXPECT_EQ(fifth.getRenderQueueID(), third->getRenderQueueID() + 1);
}

TEST(RenderCommandTest, GroupWithoutRendererHasNoQueue) {
    // Default services carry no renderer, so a group made now has nobody to ask for a queue and
    // reports -1.
    setRendererServices(RendererServices());
    GroupCommand group;
    EXPECT_EQ(group.getRenderQueueID(), -1);
}

class RendererTest : public test::GLTest {};

TEST_F(RendererTest, EmptyFrameDrawsNothing) {
    InstalledRenderer installed;
    GLRecorder recorder;
    installed.renderer.render();
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 0);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 0);
}

TEST_F(RendererTest, CommandsRunByGlobalZAndGroupsAtTheirPlace) {
    InstalledRenderer installed;
    Renderer& renderer = installed.renderer;
    std::vector<std::string> log;
    Marker m1(-1, "-1", &log), a(0, "A", &log), b(0, "B", &log), p1(1, "+1", &log), m2(-2, "-2", &log);
    Marker inner1(5, "g+5", &log), inner2(-5, "g-5", &log), after(0, "C", &log);
    GroupCommand group;
    // 0.5 puts the whole group after the commands of z 0 and before +1, although it is added
    // between A and B.
    group.init(0.5f);

    renderer.addCommand(&m1.command);
    renderer.addCommand(&a.command);
    renderer.addCommand(&group);
    // Commands added from here to popGroup() go to the group's own queue. Their z sorts them only
    // within it: g-5 runs before g+5, but not before the -2 of the outer queue.
    renderer.pushGroup(group.getRenderQueueID());
    renderer.addCommand(&inner1.command);
    renderer.addCommand(&inner2.command);
    renderer.popGroup();
    renderer.addCommand(&b.command);
    renderer.addCommand(&p1.command);
    renderer.addCommand(&m2.command);
    renderer.addCommand(&after.command);
    renderer.render();
    EXPECT_EQ(log, (std::vector<std::string>{"-2", "-1", "A", "B", "C", "g-5", "g+5", "+1"}));

    // The frame is forgotten.
    log.clear();
    renderer.render();
    EXPECT_TRUE(log.empty());
}

// Without initGLView() a render draws nothing and does not even call custom commands.
TEST_F(RendererTest, BeforeInitGLViewOnlyCleans) {
    InstalledRenderer installed(false);
    std::vector<std::string> log;
    Marker a(0, "A", &log);
    installed.renderer.addCommand(&a.command);
    installed.renderer.render();
    EXPECT_TRUE(log.empty());
}

// Supplies two one-pixel textures, red and green. Two quads that differ only in texture have
// different materials, and the colour read back tells which one covered a pixel.
class QuadBatchTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        red = makeTexture(1, 1, {255, 0, 0, 255});
        green = makeTexture(1, 1, {0, 255, 0, 255});
    }
    void TearDown() override {
        glDeleteTextures(1, &red);
        glDeleteTextures(1, &green);
        // The textures are deleted past the state cache. GL may reuse their names, so a remembered
        // binding could make a later test skip a bind it needs.
        GL::invalidateStateCache();
    }
    GLuint red = 0;
    GLuint green = 0;
};

TEST_F(QuadBatchTest, SharedMaterialDrawsInOneCallWhereTheQuadsBelong) {
    InstalledRenderer installed;
    // Left half in place; the second quad is made left of the surface and moved into the
    // right quarter by its model-view matrix.
    V3F_C4B_T2F_Quad left = makeQuad(-1, -1, 0, 1);
    V3F_C4B_T2F_Quad moved = makeQuad(-1, -1, -0.5f, 1);
    Mat4 shift;
    // Moves x from -1..-0.5 to 0.5..1. The stretch from 0 to 0.5 stays uncovered, which the clear
    // pixel at x 10 confirms.
    Mat4::createTranslation(1.5f, 0, 0, &shift);
    QuadCommand a, b;
    a.init(0, red, test::noMVPState(), BlendFunc::DISABLE, &left, 1, Mat4::IDENTITY);
    b.init(0, red, test::noMVPState(), BlendFunc::DISABLE, &moved, 1, shift);
    installed.renderer.addCommand(&a);
    installed.renderer.addCommand(&b);

    GLRecorder recorder;
    installed.renderer.render();
    const auto draws = recorder.named("glDrawElements");
    // Two quads with different matrices still fit one draw, because the vertices are transformed
    // before they reach the shared buffer.
    ASSERT_EQ(draws.size(), 1u);
    // Argument 1 of glDrawElements is the index count, six for each quad.
    EXPECT_EQ(draws[0].args[1], 12);  // two quads
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 1);
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 12);

    EXPECT_TRUE(PixelNear(readPixel(2, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(10, 8), kClear));
    EXPECT_TRUE(PixelNear(readPixel(14, 8), kRed));
    // The caller's quads stay in node space.
    EXPECT_EQ(moved.tl.vertices.x, -1.0f);
}

// The quad buffer's storage comes with each batch, sized to it: setting up the view
// reserves none (the index buffer, filled once, is the only storage made there).
TEST_F(QuadBatchTest, QuadStorageIsSizedByTheBatchesAlone) {
    // Created before the renderer, unlike in the other tests, because the buffer calls made during
    // set-up are what is looked at first.
    GLRecorder recorder;
    InstalledRenderer installed;
    std::vector<double> arraySizes;
    for (const auto& call : recorder.named("glBufferData"))
        if (call.args[0] == GL_ARRAY_BUFFER) arraySizes.push_back(call.args[1]);
    // The array buffer is given size 0 once during set-up. Index buffer calls are left out by the
    // target check above.
    EXPECT_EQ(arraySizes, std::vector<double>{0});

    V3F_C4B_T2F_Quad quads[3] = {makeQuad(-1, -1, 0, 1), makeQuad(0, -1, 1, 1), makeQuad(-1, -1, 1, 0)};
    QuadCommand a;
    a.init(0, red, test::noMVPState(), BlendFunc::DISABLE, quads, 3, Mat4::IDENTITY);
    installed.renderer.addCommand(&a);
    // Forgets the set-up calls, so that the single upload found below must come from the frame.
    recorder.clear();
    installed.renderer.render();
    const auto uploads = recorder.named("glBufferData");
    ASSERT_EQ(uploads.size(), 1u);
    // The upload covers the three queued quads and no more, not the full capacity of the buffer.
    EXPECT_EQ(uploads[0].args[1], 3 * sizeof(V3F_C4B_T2F_Quad));
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kRed));
}

TEST_F(QuadBatchTest, MaterialChangesAndCustomCommandsSplitDraws) {
    InstalledRenderer installed;
    V3F_C4B_T2F_Quad left = makeQuad(-1, -1, 0, 1);
    V3F_C4B_T2F_Quad right = makeQuad(0, -1, 1, 1);
    QuadCommand a, b, c;
    a.init(0, red, test::noMVPState(), BlendFunc::DISABLE, &left, 1, Mat4::IDENTITY);
    b.init(0, green, test::noMVPState(), BlendFunc::DISABLE, &right, 1, Mat4::IDENTITY);
    c.init(0, green, test::noMVPState(), BlendFunc::DISABLE, &right, 1, Mat4::IDENTITY);
    std::vector<std::string> log;
    Marker between(0, "custom", &log);
    installed.renderer.addCommand(&a);
    installed.renderer.addCommand(&b);
    // b and c share a material and would merge if they were neighbours, giving two draws in all.
    // The custom command between them must run after b and before c, so b is drawn first and the
    // count becomes three.
    installed.renderer.addCommand(&between.command);
    installed.renderer.addCommand(&c);

    GLRecorder recorder;
    installed.renderer.render();
    EXPECT_EQ(recorder.count("glDrawElements"), 3u);
    EXPECT_EQ(installed.renderer.getDrawnBatches(), 3);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kGreen));
}

TEST_F(QuadBatchTest, FullBufferIsDrawnBeforeTheNextCommandAndLongCommandsGoInPieces) {
    InstalledRenderer installed;
    // Identical quads will do, as the test counts indices; 12000 is enough to overfill the buffer
    // with one command.
    std::vector<V3F_C4B_T2F_Quad> many(12000, makeQuad(-1, -1, 0, 1));
    QuadCommand a, b, longOne;
    a.init(0, red, test::noMVPState(), BlendFunc::DISABLE, many.data(), 10000, Mat4::IDENTITY);
    // Same material as a, so only lack of room keeps the two apart: 10000 quads fit the buffer,
    // 11000 do not. The draws are therefore 10000 * 6 = 60000 and 1000 * 6 = 6000 indices.
    b.init(0, red, test::noMVPState(), BlendFunc::DISABLE, many.data(), 1000, Mat4::IDENTITY);
    installed.renderer.addCommand(&a);
    installed.renderer.addCommand(&b);
    {
        // Lives in its own block so that it is gone before the second recorder starts.
        GLRecorder recorder;
        installed.renderer.render();
        const auto draws = recorder.named("glDrawElements");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].args[1], 60000);
        EXPECT_EQ(draws[1].args[1], 6000);
    }
    // More quads than the shared buffer holds: drawn in buffer-sized pieces.
    longOne.init(0, red, test::noMVPState(), BlendFunc::DISABLE, many.data(), 12000, Mat4::IDENTITY);
    installed.renderer.addCommand(&longOne);
    GLRecorder recorder;
    installed.renderer.render();
    const auto draws = recorder.named("glDrawElements");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[1], Renderer::VBO_SIZE * 6);
    EXPECT_EQ(draws[1].args[1], (12000 - Renderer::VBO_SIZE) * 6);
    // The count covers this frame alone: 72000, without the 66000 of the frame before. Splitting a
    // command changes the number of draws, not the number of vertices.
    EXPECT_EQ(installed.renderer.getDrawnVertices(), 12000 * 6);
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kRed));
}

// An object whose command draws through `this`, as a node's own commands do.
class CommandOwner : public Ref {
public:
    // The function reads the flag through `this`, so it depends on the object being alive when the
    // queue runs. The flag itself belongs to the test, which can still read it after the object is
    // deleted.
    CommandOwner(std::vector<std::string>* log, bool* destroyed) : _destroyed(destroyed) {
        command.init(0);
        command.func = [this, log] { log->push_back(*_destroyed ? "after free" : "ran"); };
    }
    ~CommandOwner() override { *_destroyed = true; }
    CustomCommand command;

private:
    bool* _destroyed;
};

// Runs one scenario through the four ways in which a queue can end: drawn, rendered without GL,
// cleaned, or destroyed with its renderer. The command runs only in the first, but the held object
// must be released in each of them.
TEST_F(RendererTest, HeldObjectsOutliveTheirQueuedCommandsThenGo) {
    enum class End { Render, RenderWithoutGL, Clean, Destroyed };
    const struct {
        End end;
        std::vector<std::string> log;
    } cases[] = {
        {End::Render, {"ran"}},
        {End::RenderWithoutGL, {}},
        {End::Clean, {}},
        {End::Destroyed, {}},
    };
    for (const auto& c : cases) {
        // On the heap so that the Destroyed case can end the renderer in the middle of the test;
        // the reference below must not be used after that.
        auto installed = std::make_unique<InstalledRenderer>(c.end != End::RenderWithoutGL);
        Renderer& renderer = installed->renderer;
        std::vector<std::string> log;
        bool destroyed = false;
        auto* owner = new CommandOwner(&log, &destroyed);
        renderer.retainUntilRendered(owner);
        // Each call takes a reference of its own. The count goes 1, 2, 3, then down to 2 at
        // owner->release(), so the renderer must let go twice before the object is deleted.
        renderer.retainUntilRendered(owner);  // held twice, released twice
        // Null is accepted and ignored.
        renderer.retainUntilRendered(nullptr);
        renderer.addCommand(&owner->command);
        owner->release();  // the owner's last own reference, before the queue runs
        EXPECT_FALSE(destroyed);
        switch (c.end) {
            case End::Render:
            case End::RenderWithoutGL: renderer.render(); break;
            case End::Clean: renderer.clean(); break;
            case End::Destroyed: installed.reset(); break;
        }
        EXPECT_EQ(log, c.log) << static_cast<int>(c.end);
        // Checks for a leak: if one of the two references were kept, the flag would still be
        // false.
        EXPECT_TRUE(destroyed) << static_cast<int>(c.end);
    }
}

class Plain : public Ref {};

TEST_F(RendererTest, VisitedNodesAreHeldOnlyWhileRecordingsAreOpen) {
    InstalledRenderer installed(false);
    Renderer& renderer = installed.renderer;
    auto* node = new Plain();
    // No recording is open yet, so the call takes no reference and the count stays at 1.
    holdWhileRecording(&renderer, node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    renderer.beginHoldingVisited();
    renderer.beginHoldingVisited();  // nested
    // Two begins and one end leave one recording open, so the next call does hold the node. The
    // call with a null renderer adds nothing, which makes the count 2 and not 3.
    renderer.endHoldingVisited();
    holdWhileRecording(&renderer, node);
    holdWhileRecording(nullptr, node);
    EXPECT_EQ(node->getReferenceCount(), 2u);
    renderer.endHoldingVisited();
    // If the depth fell to -1 here, a later begin would only bring it back to 0 and its nodes
    // would not be held.
    renderer.endHoldingVisited();  // an extra end does not go below none
    EXPECT_FALSE(renderer.isHoldingVisited());
    holdWhileRecording(&renderer, node);
    renderer.render();
    // The render lets go of the reference taken while recording was open, and the call just before
    // it added none. It does so even though no GL view was set up.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

// What a draw function does to the renderer while its queues are walked.
enum class DuringDraw { MakeGroups, AddCommands, Render, Clean };

// A draw function, in a group between two other commands of that group, that acts on
// the renderer once; every command logs its label.
TEST_F(RendererTest, DrawFunctionsThatChangeTheQueuesLeaveTheWalkWhole) {
    // The group has z 0 and is added between A and B, so its three commands run between them.
    const std::vector<std::string> all = {"-1", "A", "g1", "draw", "g2", "B", "+1"};
    const struct {
        DuringDraw action;
        std::vector<std::string> log;
    } cases[] = {
        // Enough new queues to move the list of queues more than once.
        {DuringDraw::MakeGroups, all},
        // Added to the queue being walked and to the one around it, on every list: they
        // move none of the commands already there and wait for no frame.
        {DuringDraw::AddCommands, all},
        // A render asked for while one runs does nothing.
        {DuringDraw::Render, all},
        // Emptied queues end the walk.
        {DuringDraw::Clean, {"-1", "A", "g1", "draw"}},
    };
    for (const auto& c : cases) {
        InstalledRenderer installed;
        Renderer& renderer = installed.renderer;
        std::vector<std::string> log;
        Marker m1(-1, "-1", &log), a(0, "A", &log), b(0, "B", &log), p1(1, "+1", &log);
        Marker g1(0, "g1", &log), g2(0, "g2", &log), late(0, "late", &log);
        Marker addedNegative(-3, "added-3", &log), addedZero(0, "added0", &log), addedPositive(3, "added+3", &log);
        // Keeps the new groups alive. If each were dropped at once, its queue ID would be handed
        // back and reused, and the list of queues would not grow.
        std::vector<std::unique_ptr<GroupCommand>> made;
        GroupCommand group;
        group.init(0);
        CustomCommand draw;
        draw.init(0);
        draw.func = [&] {
            // Logged before the action, so the label appears even when the action empties the
            // queues.
            log.push_back("draw");
            switch (c.action) {
                case DuringDraw::MakeGroups:
                    for (int i = 0; i < 64; ++i) made.push_back(std::make_unique<GroupCommand>());
                    break;
                case DuringDraw::AddCommands:
                    // Covers both queues that are in use at this moment: the group's, which is
                    // being walked, and the default one, whose walk is waiting for the group to
                    // finish.
                    for (int queue : {Renderer::DEFAULT_RENDER_QUEUE, group.getRenderQueueID()}) {
                        renderer.pushGroup(queue);
                        renderer.addCommand(&addedNegative.command);
                        renderer.addCommand(&addedZero.command);
                        renderer.addCommand(&addedPositive.command);
                        renderer.popGroup();
                    }
                    break;
                // This function is itself in the queue, so a nested render that walked it again
                // would call itself without end.
                case DuringDraw::Render: renderer.render(); break;
                case DuringDraw::Clean: renderer.clean(); break;
            }
        };

        renderer.addCommand(&m1.command);
        renderer.addCommand(&a.command);
        renderer.addCommand(&group);
        renderer.pushGroup(group.getRenderQueueID());
        renderer.addCommand(&g1.command);
        renderer.addCommand(&draw);
        renderer.addCommand(&g2.command);
        renderer.popGroup();
        renderer.addCommand(&b.command);
        renderer.addCommand(&p1.command);
        renderer.render();
        EXPECT_EQ(log, c.log) << static_cast<int>(c.action);

        // What the draw function added went with the frame; the renderer draws on.
        log.clear();
        // A second frame with one command shows that the renderer is usable again after each
        // action, and that neither the added commands nor leftovers of the first walk remain.
        renderer.addCommand(&late.command);
        renderer.render();
        EXPECT_EQ(log, std::vector<std::string>{"late"}) << static_cast<int>(c.action);
    }
}

TEST_F(RendererTest, CheckVisibility) {
    InstalledRenderer installed(false);
    EXPECT_TRUE(installed.renderer.checkVisibility(Mat4::IDENTITY, Size(100, 100)));
    // Moved 1000 to the right, the 100 x 100 area lies well past the 480 wide window.
    Mat4 far;
    Mat4::createTranslation(1000, 0, 0, &far);
    EXPECT_FALSE(installed.renderer.checkVisibility(far, Size(100, 100)));
}

}  // namespace
}  // namespace stage

/*
 * Checks how a node holds the state of a shader program. Setting a state makes the node take one
 * reference, the node's destruction gives it back, and the node's program follows from the state
 * it holds. Setting a program directly keeps a state that already belongs to that program and
 * otherwise switches to the state shared for it.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/scene/Node.h"
#include "support/gl/GLTest.h"

namespace stage {
namespace {

class NodeProgramStateTest : public test::GLTest {};

TEST_F(NodeProgramStateTest, StateIsRetainedAndReleased) {
    Node* node = Node::create();
    // Without this reference the pool clear on the next line would destroy the node.
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the node dies at its release below
    EXPECT_EQ(node->getGLProgram(), nullptr);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    auto* state = GLProgramState::create(program);
    // The test's own reference keeps the state readable after the node has let go of it.
    state->retain();
    // Later counts are compared with this one, so it does not matter who else already holds the
    // state.
    const unsigned before = state->getReferenceCount();
    node->setGLProgramState(state);
    EXPECT_EQ(state->getReferenceCount(), before + 1);
    node->setGLProgramState(state);  // same state: no second retain
    EXPECT_EQ(state->getReferenceCount(), before + 1);
    EXPECT_EQ(node->getGLProgram(), program);

    node->release();
    EXPECT_EQ(state->getReferenceCount(), before);
    state->release();
}

TEST_F(NodeProgramStateTest, SetProgramKeepsAStateOfThatProgramAndSharesTheCachedOne) {
    Node* node = Node::create();
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    auto* own = GLProgramState::create(program);
    node->setGLProgramState(own);
    node->setGLProgram(program);  // state already of this program: kept
    EXPECT_EQ(node->getGLProgramState(), own);

    GLProgram* other = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    node->setGLProgram(other);
    EXPECT_EQ(node->getGLProgram(), other);
    EXPECT_EQ(node->getGLProgramState(), GLProgramState::getOrCreateWithGLProgram(other));
    // The test kept no reference to the node, so clearing the pool destroys it here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace stage

/*
 * Clips a subtree with stencil bits, in two phases. While the frame is recorded, visit() queues a
 * group with three custom commands: the stencil's draws go between the first and second, the
 * content between the second and third. GL state changes later, when the renderer executes those
 * commands and they call onBeforeVisit(), onAfterDrawStencil() and onAfterVisit(), in that order.
 * The nesting level is shared by all clipping nodes and moves only in that second phase, so the
 * first and third callbacks must run in pairs.
 */
#include "stage/scene/ClippingNode.h"

#include "stage/scene/Director.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/ChildrenVisit.h"
#include "stage/scene/StencilState.h"

#include <new>

namespace stage {

namespace {

// Level of the clipping node being executed, 0 for the outermost; raised in onBeforeVisit() and
// lowered in onAfterVisit().
int s_layer = -1;
// Negative means not read yet: the places that need the count test for that and try again.
int s_stencilBits = -1;
bool s_overflowLogged = false;

void readStencilBits() {
    GLint bits = -1;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // Without a current context nothing is read; try again later.
    if (bits >= 0) s_stencilBits = bits;
}

}  // namespace

ClippingNode* ClippingNode::create() {
    auto* node = new (std::nothrow) ClippingNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new (std::nothrow) ClippingNode();
    if (node && node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode::~ClippingNode() {
    giveProgramsBack();
    if (_stencil) _stencil->stopAllActions();
    STAGE_SAFE_RELEASE(_stencil);
    STAGE_SAFE_RELEASE(_alphaTestState);
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    // At 1 the alpha test is off, since visit() lends the program only for a threshold below 1.
    _alphaThreshold = 1.0f;
    _inverted = false;
    if (s_stencilBits < 0) readStencilBits();
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    // Retained before the old one is released: if both are the same node and this is its last
    // reference, the reverse order would free it.
    STAGE_SAFE_RETAIN(stencil);
    STAGE_SAFE_RELEASE(_stencil);
    _stencil = stencil;
}

int ClippingNode::getStencilBits() {
    if (s_stencilBits < 0) readStencilBits();
    return s_stencilBits;
}

int ClippingNode::getStencilLayer() { return s_layer; }

void ClippingNode::onEnter() {
    // When the script call returns true, neither the base class nor the stencil gets the event
    // from here.
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter))
        return;
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::lendAlphaTestProgram(Node* node) {
    GLProgramState* own = node->getGLProgramState();
    // Both references last until giveProgramsBack(), so a node taken out of the stencil between
    // recording and drawing can still be given its own state.
    STAGE_SAFE_RETAIN(own);
    node->retain();
    _lentPrograms.emplace_back(node, own);
    node->setGLProgramState(_alphaTestState);
    for (Node* child : node->getChildren()) lendAlphaTestProgram(child);
}

// Undoes each loan and drops both references. An empty list makes it a no-op, so the destructor,
// visit() and onAfterDrawStencil() can each call it, whichever comes first.
void ClippingNode::giveProgramsBack() {
    for (auto& [node, own] : _lentPrograms) {
        node->setGLProgramState(own);
        STAGE_SAFE_RELEASE(own);
        node->release();
    }
    _lentPrograms.clear();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    holdWhileRecording(renderer, this);
    // A frame visited but never drawn leaves programs lent; take them back first.
    giveProgramsBack();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    if (renderer) {
        // The group itself goes into the current queue; the commands added between pushGroup() and
        // popGroup() go into the group's own queue, which keeps the sequence together.
        renderer->addCommand(&_groupCommand);
        renderer->pushGroup(_groupCommand.getRenderQueueID());
    }

    _beforeVisitCmd.init(_globalZOrder);
    _beforeVisitCmd.func = [this] { onBeforeVisit(); };
    if (renderer) renderer->addCommand(&_beforeVisitCmd);

    if (_stencil) {
        if (_alphaThreshold < 1.0f) {
            if (_alphaTestState == nullptr) {
                GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
                    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
                // A state of our own: the threshold is this node's alone.
                _alphaTestState = program ? GLProgramState::create(program) : nullptr;
                STAGE_SAFE_RETAIN(_alphaTestState);
            }
            if (_alphaTestState) lendAlphaTestProgram(_stencil);
        }
        _stencil->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    if (renderer) renderer->addCommand(&_afterDrawStencilCmd);

    visitChildrenAroundDraw(this, renderer, _modelViewTransform, flags);

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this] { onAfterVisit(); };
    if (renderer) {
        renderer->addCommand(&_afterVisitCmd);
        renderer->popGroup();
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit() {
    if (s_stencilBits < 0) readStencilBits();
    ++s_layer;
    // With 8 stencil bits, levels 0 to 7 fit and level 8 overflows. A count still unread (-1)
    // overflows at level 0 already.
    _overflowed = s_layer >= s_stencilBits;

    // Has to come before the calls below, which change the state that is put back later.
    _savedStencil.read();

    glEnable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);

    if (_overflowed) {
        if (!s_overflowLogged) {
            log("ClippingNode: nesting level %d has no stencil bit left; it does not clip\n", s_layer + 1);
            s_overflowLogged = true;
        }
        // The stencil neither shows nor marks anything; the content is tested against the
        // enclosing levels only.
        _mask_layer_le = s_stencilBits > 0 ? static_cast<GLint>((1u << s_stencilBits) - 1) : 0;
        // With no bit writable and GL_NEVER failing every fragment, the stencil node's draws leave
        // no mark.
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        // Level 2 gives mask 4 (binary 100) and _mask_layer_le 7 (binary 111): its own bit plus
        // those of the two enclosing levels.
        const GLuint mask = 1u << (s_layer % 32);
        _mask_layer_le = static_cast<GLint>(mask | (mask - 1));
        glStencilMask(mask);

        // GL_NEVER fails every fragment, so the first operation applies and no colour is written.
        // The quad sets this level's bit to 0, or to 1 when inverted; the write mask leaves the
        // enclosing levels' bits alone.
        glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
        glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
        drawFullScreenQuadClearStencil();

        // The stencil node's draws then turn the bit over where they land: to 1, or to 0 when
        // inverted.
        glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
        glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    }

    // The threshold is set now, right before this node's stencil draws, so that other
    // clipping nodes cannot overwrite it in between.
    if (_alphaTestState && !_lentPrograms.empty()) {
        GLProgram* program = _alphaTestState->getGLProgram();
        program->use();
        program->setUniformLocationWith1f(program->getUniformLocation("ST_alpha_value"), _alphaThreshold);
    }
}

void ClippingNode::onAfterDrawStencil() {
    giveProgramsBack();
    glDepthMask(_savedStencil.depthWriteMask);
    // Content passes only where this level's bit and all lower ones are set, so a nested node
    // shows only inside the enclosing shapes. A value of 0 lets everything pass.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Closes what onBeforeVisit() opened; a sibling clipping node executed next gets the same level
// and bit again.
void ClippingNode::onAfterVisit() {
    _savedStencil.restoreStencil();
    --s_layer;
}

void ClippingNode::drawFullScreenQuadClearStencil() { StencilState::drawFullScreenQuad(); }

}  // namespace stage

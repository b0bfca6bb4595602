#pragma once

#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/StencilState.h"

#include <GLES2/gl2.h>

#include <utility>
#include <vector>

namespace stage {

class GLProgramState;

// Draws its content only where the stencil node's drawing covers the screen (or, inverted,
// only where it does not). The stencil is drawn into one bit of the stencil buffer per
// nesting level, never into the colour buffer. With an alpha threshold below 1 the
// stencil subtree is drawn through the alpha-test program, so only pixels whose texture
// alpha exceeds the threshold mark the stencil. All GL work runs in three custom commands
// inside a group command of the node's own; the stencil, depth-mask and program state
// are restored after the content.
//
// Without a stencil the node acts as with an empty one: nothing is drawn, or everything
// when inverted. A node nested deeper than the stencil buffer has bits cannot clip: it
// draws its content clipped only by the enclosing nodes (logged once).
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    // `stencil` is retained; it may be null.
    static ClippingNode* create(Node* stencil);

    ClippingNode() = default;
    ~ClippingNode() override;
    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;

    bool init() override;
    virtual bool init(Node* stencil);

    // Not a child: it gets the enter and exit events through this node.
    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The stencil bits of the surface, read on the first init (or first use); -1 while no
    // GL context has been current to read them.
    static int getStencilBits();
    // -1 while no clipping node is drawing.
    static int getStencilLayer();

protected:
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    void drawFullScreenQuadClearStencil();
    // Gives the stencil subtree the alpha-test program for this frame's stencil commands,
    // remembering each node's own program state.
    void lendAlphaTestProgram(Node* node);
    void giveProgramsBack();

    Node* _stencil = nullptr;
    float _alphaThreshold = 0.0f;
    bool _inverted = false;

    StencilState _savedStencil;
    GLint _mask_layer_le = 0;
    // This frame's level had no stencil bit left.
    bool _overflowed = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;

    // The alpha-test program state lent to the stencil subtree (retained), and each
    // node's own state (both retained) until the stencil has been visited.
    GLProgramState* _alphaTestState = nullptr;
    std::vector<std::pair<Node*, GLProgramState*>> _lentPrograms;
};

}  // namespace stage

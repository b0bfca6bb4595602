/*
 * Arranges child widgets, draws an optional background and can clip its content. Changes to
 * children, type or size only set dirty flags; the next visit adapts the renderers, runs a layout
 * manager if needed and then draws plainly, with a stencil or with a scissor box. The clipping
 * paths queue callbacks that change GL state when the renderer runs them, so what they save stays
 * in members between the before and after callbacks. Nested stencil layouts share one depth
 * counter, which gives each level its own stencil bit.
 */
#include "stage/ui/Layout.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/GLView.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/ClippingNode.h"
#include "stage/scene/Director.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/LayerGradient.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/StencilState.h"
#include "stage/ui/LinearHorizontalLayoutManager.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/LinearVerticalLayoutManager.h"
#include "stage/ui/RelativeLayoutManager.h"
#include "stage/ui/RelativeLayoutParameter.h"

#include <algorithm>
#include <new>

namespace stage::ui {

namespace {

// Both background parts are protected children; the lower order puts the colour behind the image.
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundColorZ = -2;
constexpr int kBackGroundTag = -1;

// Depth of the stencil clipping being rendered, -1 when there is none. Only the render callbacks
// change it, one step up and one step down for each layout, so it must balance over a frame.
int s_layer = -1;
bool s_stencilOverflowLogged = false;

GLView* glView() { return Director::getInstance()->getOpenGLView(); }

}  // namespace

ObjectFactory::TInfo Layout::__Type("Layout", &Layout::createInstance);

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Ref* Layout::createInstance() { return Layout::create(); }

// The stencil node is not a child of the layout, so the reference taken in setClippingEnabled has
// to be given back here.
Layout::~Layout() { STAGE_SAFE_RELEASE(_clippingStencil); }

bool Layout::init() {
    if (!Widget::init()) return false;
    // Makes the layout use its own size; there is no image or text here for it to take a size
    // from.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // Default choice of the child that receives the focus. The lambda holds this layout, so it
    // belongs to this object alone and copySpecialProperties leaves it out.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

int Layout::getStencilLayer() { return s_layer; }

// --- children

void Layout::addChildWithParameter(Node* child, int localZOrder, int tag, const std::string* name) {
    // Done before the child is attached, so a widget joins the layout with a parameter its manager
    // can read. Plain nodes are passed on unchanged.
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    // A null name selects the overload that takes a tag; otherwise the tag argument is not used.
    if (name) {
        Widget::addChild(child, localZOrder, *name);
    } else {
        Widget::addChild(child, localZOrder, tag);
    }
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child) { Widget::addChild(child); }

void Layout::addChild(Node* child, int localZOrder) { Widget::addChild(child, localZOrder); }

void Layout::addChild(Node* child, int localZOrder, int tag) { addChildWithParameter(child, localZOrder, tag, nullptr); }

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildWithParameter(child, localZOrder, INVALID_TAG, &name);
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// --- layout

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (!child) return;
    switch (_layoutType) {
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            // The cast gives null both for a missing parameter and for one of another kind, so
            // either is replaced. A child coming from a relative layout thus loses its relative
            // parameter, while one that already has a linear parameter keeps it and its settings.
            if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()))
                child->setLayoutParameter(LinearLayoutParameter::create());
            break;
        case Type::RELATIVE:
            if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()))
                child->setLayoutParameter(RelativeLayoutParameter::create());
            break;
        default: break;
    }
}

// There is no early return for an unchanged type: setting it again still supplies missing
// parameters and requests a new layout pass.
void Layout::setLayoutType(Type type) {
    _layoutType = type;
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL: return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL: return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE: return RelativeLayoutManager::create();
        // No manager means that doLayout moves nothing and the children stay where they were put.
        default: return nullptr;
    }
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    if (LayoutManager* manager = createLayoutManager()) manager->doLayout(this);
    // Cleared after the manager has run, so dirty marks set on this layout while its children are
    // being moved do not cause another pass.
    _doLayoutDirty = false;
}

// --- life cycle and size

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil node has no parent to pass on enter and exit, so the layout forwards both by
    // hand.
    if (_clippingStencil) _clippingStencil->onEnter();
    _doLayoutDirty = true;
    // The layout may have entered under another parent, which changes both its world position and
    // the ancestor that clips it.
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) _clippingStencil->onExit();
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    // Both kinds of image are centred again, but only a nine-slice one is resized; a plain one
    // keeps its own size.
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        if (_backGroundScale9Enabled)
            static_cast<extension::Scale9Sprite*>(_backGroundImage)->setPreferredSize(_contentSize);
    }
    if (_colorRender) _colorRender->setContentSize(_contentSize);
    if (_gradientRender) _gradientRender->setContentSize(_contentSize);
}

// --- background colour

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) return;
    // Picks what to drop from the type being left: leaving SOLID drops the colour layer, leaving
    // GRADIENT the gradient layer, and leaving a type without a layer checks both. After a switch,
    // a colour layer exists only with SOLID and a gradient layer only with GRADIENT.
    const bool dropColor = _colorType != BackGroundColorType::GRADIENT;
    const bool dropGradient = _colorType != BackGroundColorType::SOLID;
    if (dropColor && _colorRender) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (dropGradient && _gradientRender) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    // A new layer takes its look from the stored members, so colours, opacity and vector may be
    // set before the type.
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            _colorRender = LayerColor::create();
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            addProtectedChild(_colorRender, kBackGroundColorZ, kBackGroundTag);
            break;
        case BackGroundColorType::GRADIENT:
            _gradientRender = LayerGradient::create();
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, kBackGroundColorZ, kBackGroundTag);
            break;
        default: break;
    }
}

// The single colour is stored apart from the gradient's two colours, so switching between the
// types does not lose either setting.
void Layout::setBackGroundColor(const Color3B& color) {
    _cColor = color;
    if (_colorRender) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    if (_gradientRender) _gradientRender->setStartColor(startColor);
    _gEndColor = endColor;
    if (_gradientRender) _gradientRender->setEndColor(endColor);
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    // The layers are used without a null check, because setBackGroundColorType creates the
    // matching layer whenever it sets one of these two types.
    switch (_colorType) {
        case BackGroundColorType::SOLID: _colorRender->setOpacity(opacity); break;
        case BackGroundColorType::GRADIENT: _gradientRender->setOpacity(opacity); break;
        default: break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setVector(vector);
}

// --- background image

void Layout::addBackGroundImage() {
    // Overwrites _backGroundImage, so the pointer must be null on entry; setBackGroundImage tests
    // for that and setBackGroundImageScale9Enabled clears it first.
    if (_backGroundScale9Enabled) {
        auto* nineSlice = extension::Scale9Sprite::create();
        nineSlice->setPreferredSize(_contentSize);
        _backGroundImage = nineSlice;
    } else {
        _backGroundImage = Sprite::create();
    }
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kBackGroundTag);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    // An empty name keeps the present image; removeBackGroundImage is the way to take it away.
    if (fileName.empty()) return;
    if (!_backGroundImage) addBackGroundImage();
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    if (_backGroundScale9Enabled) {
        auto* nineSlice = static_cast<extension::Scale9Sprite*>(_backGroundImage);
        switch (texType) {
            case TextureResType::LOCAL: nineSlice->initWithFile(fileName); break;
            case TextureResType::PLIST: nineSlice->initWithSpriteFrameName(fileName); break;
            default: break;
        }
        // Set again after loading so that the background covers the layout whatever size the image
        // has.
        nineSlice->setPreferredSize(_contentSize);
    } else {
        auto* sprite = static_cast<Sprite*>(_backGroundImage);
        switch (texType) {
            case TextureResType::LOCAL: sprite->setTexture(fileName); break;
            case TextureResType::PLIST: sprite->setSpriteFrame(fileName); break;
            default: break;
        }
    }
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    // Colour and opacity are kept in members and applied on each load, since the renderer may just
    // have been created.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) return;
    if (_backGroundImage) {
        // The two kinds of renderer are different classes, so the old one is dropped and a new one
        // is made before the flag can be relied on for casts.
        removeProtectedChild(_backGroundImage, true);
        _backGroundImage = nullptr;
    }
    _backGroundScale9Enabled = enabled;
    addBackGroundImage();
    // With no image stored this returns at once, and the blank renderer made above stays.
    setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    // Comes last because loading an image resets a nine-slice renderer's insets.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage)
        static_cast<extension::Scale9Sprite*>(_backGroundImage)->setCapInsets(capInsets);
}

void Layout::removeBackGroundImage() {
    if (!_backGroundImage) return;
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // Clearing the name keeps a later nine-slice switch from bringing the image back. The colour,
    // opacity and insets stay for the next image.
    _backGroundImageFileName = "";
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

// --- clipping

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no extra node, so the flag is enough. The stencil node exists only
    // while clipping is on with the STENCIL type, and stencilClippingVisit relies on that.
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        // A layout that is already running gets no further onEnter of its own, so the new node is
        // entered here; otherwise Layout::onEnter does it later.
        if (_running) _clippingStencil->onEnter();
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else {
        // Exits the node before the last reference held here is given up, matching the onEnter it
        // received.
        if (_running) _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) return;
    const bool clippingEnabled = isClippingEnabled();
    // Clipping goes off under the old type and on again under the new one. Changing the type alone
    // would leave a stencil node behind when going to SCISSOR, or none to draw when going to
    // STENCIL.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clippingEnabled);
}

void Layout::setStencilClippingSize(const Size&) {
    if (!(_clippingEnabled && _clippingType == ClippingType::STENCIL && _clippingStencil)) return;
    // Two triangles rather than a polygon: a polygon's smoothed edge would mark the
    // stencil half a point beyond the content rectangle.
    const Vec2 corners[] = {Vec2::ZERO, Vec2(_contentSize.width, 0), Vec2(_contentSize.width, _contentSize.height),
                            Vec2(0, _contentSize.height)};
    const Color4F green(0, 1, 0, 1);
    // The old shape is cleared first, since the triangles are added to what the node already
    // draws. For a size of 100 by 50 they are (0,0), (100,0), (100,50) and (0,0), (100,50),
    // (0,50), which share the diagonal.
    _clippingStencil->clear();
    _clippingStencil->drawTriangle(corners[0], corners[1], corners[2], green);
    _clippingStencil->drawTriangle(corners[0], corners[2], corners[3], green);
}

const Rect& Layout::getClippingRect() {
    // The cached rectangle is used until onEnter or onSizeChanged marks it dirty.
    if (!_clippingRectDirty) return _clippingRect;
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // Only the diagonal terms of the transform are used, so the box follows scaling: 100 points
    // wide at a world scale of 2 gives 200.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    _clippingParent = nullptr;
    // Looks for the nearest ancestor layout that clips. The walk ends at the first parent that is
    // not a layout, so clipping further up is not taken into account.
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    float x = worldPos.x - scissorWidth * _anchorPoint.x;
    float y = worldPos.y - scissorHeight * _anchorPoint.y;
    float w = scissorWidth;
    float h = scissorHeight;
    if (_clippingParent) {
        // This call recurses, so the parent's rectangle is already cut by the parent's own
        // clipping ancestors.
        const Rect parentRect = _clippingParent->getClippingRect();
        // Each side that sticks out is cut off. With anchor (0,0) and a parent spanning 0 to 100,
        // a box at -20 with width 50 has left = -20 and becomes x 0, width 30; one at 80 with
        // width 50 has right = 30 and keeps width 20.
        const float left = worldPos.x - parentRect.origin.x;
        if (left < 0) {
            x = parentRect.origin.x;
            w += left;
        }
        const float right = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (right > 0) w -= right;
        const float top = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (top > 0) h -= top;
        const float bottom = worldPos.y - parentRect.origin.y;
        if (bottom < 0) {
            y = parentRect.origin.y;
            h += bottom;
        }
        // A box wholly outside the parent would come out negative: at 150 with width 50 against 0
        // to 100, the width is 50 - 100 = -50, which becomes 0.
        w = std::max(w, 0.0f);
        h = std::max(h, 0.0f);
    }
    _clippingRect = Rect(x, y, w, h);
    _clippingRectDirty = false;
    return _clippingRect;
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    holdWhileRecording(renderer, this);
    adaptRenderers();
    // Runs before the children are visited, so new positions show in the same frame.
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
        case ClippingType::STENCIL: stencilClippingVisit(renderer, parentTransform, parentFlags); break;
        case ClippingType::SCISSOR: scissorClippingVisit(renderer, parentTransform, parentFlags); break;
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Only queues work; the GL calls happen when the renderer runs the commands. The order in the
    // queue is what makes clipping work: prepare the stencil, draw the shape, switch to testing,
    // draw the content, restore.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The group gives this layout a queue of its own, so commands from outside it do not land
    // between the stencil steps.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    // The commands are members and their functions hold this layout, so it must stay alive until
    // the renderer has run them.
    _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    // Visited by hand with the layout's own transform, because the stencil node is not one of its
    // children.
    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    visitChildrenAndSelf(renderer, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
    renderer->addCommand(&_afterVisitCmdStencil);
    renderer->popGroup();

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Layout::saveScissorState() {
    _currentScissorEnabled = glIsEnabled(GL_SCISSOR_TEST);
    // The box is saved even when the test is off, so that restoring brings back both parts of the
    // state.
    glGetIntegerv(GL_SCISSOR_BOX, _currentScissorBox);
}

void Layout::restoreScissorState() {
    glScissor(_currentScissorBox[0], _currentScissorBox[1], _currentScissorBox[2], _currentScissorBox[3]);
    // The clipping code switched the test on, so it only needs switching off if it was off before.
    if (!_currentScissorEnabled) glDisable(GL_SCISSOR_TEST);
}

void Layout::onBeforeVisitStencil() {
    ++s_layer;
    // With 8 stencil bits, levels 0 to 7 get a bit each and level 8 overflows; with no stencil
    // bits even level 0 does. The result is kept in a member because the two later callbacks must
    // take the same path as this one.
    const int bits = ClippingNode::getStencilBits();
    // A level without a stencil bit of its own would shift past the buffer (or past 31).
    _stencilOverflowed = s_layer >= std::min(bits, 31);

    // Read before any stencil or depth state changes, as the later callbacks restore from it.
    _savedStencil.read();

    if (_stencilOverflowed) {
        if (!s_stencilOverflowLogged) {
            log("Layout: stencil clipping nested %d deep has no stencil bit left; clipping with the scissor box\n",
                s_layer + 1);
            s_stencilOverflowLogged = true;
        }
        // The stencil shape must neither draw nor mark; the content stays under the
        // enclosing levels' stencil test and is cut by this layout's scissor box.
        saveScissorState();
        Rect box = getClippingRect();
        // Setting a scissor box replaces the one in force, so the two are intersected first. Boxes
        // spanning 0 to 50 and 60 to 100 give x0 = 60 and x1 = 50, and the width becomes 0.
        if (_currentScissorEnabled) {
            const Rect current = glView()->getScissorRect();
            const float x0 = std::max(box.getMinX(), current.getMinX());
            const float y0 = std::max(box.getMinY(), current.getMinY());
            const float x1 = std::min(box.getMaxX(), current.getMaxX());
            const float y1 = std::min(box.getMaxY(), current.getMaxY());
            box = Rect(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
        }
        glEnable(GL_SCISSOR_TEST);
        glView()->setScissorInPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
        glEnable(GL_STENCIL_TEST);
        glDepthMask(GL_FALSE);
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    // At level 2 the mask is binary 100 and _mask_layer_le is binary 111: this level's bit
    // together with those of the enclosing levels.
    const GLuint mask = 1u << s_layer;
    _mask_layer_le = static_cast<GLint>(mask | (mask - 1));
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glDepthMask(GL_FALSE);
    // The test fails for each fragment, so nothing is drawn and the fail operation applies. Here
    // that writes zero, and the stencil mask limits it to this level's bit, leaving the enclosing
    // levels' marks as they are.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();
    // The shape queued next also fails each test, but now the failure writes the reference value,
    // which sets this level's bit wherever the shape covers.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::onAfterDrawStencil() {
    // Depth writes were off only for the shape; the content gets the earlier setting back.
    glDepthMask(_savedStencil.depthWriteMask);
    if (_stencilOverflowed) {
        // Back to the enclosing levels' test (or none).
        _savedStencil.restoreStencil();
        return;
    }
    // Content passes only where this level's bit and all lower ones are set, so nested layouts
    // show the overlap of their shapes. At level 2 the stored bits must equal binary 111.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil() {
    _savedStencil.restoreStencil();
    // Only the overflow path saved and changed the scissor state, so only that path puts it back.
    if (_stencilOverflowed) restoreScissorState();
    // Frees this level's bit for the next layout at the same depth, which clears it before use.
    --s_layer;
}

// Covers the whole screen because an earlier layout at this depth may have left marks anywhere.
void Layout::drawFullScreenQuadClearStencil() { StencilState::drawFullScreenQuad(); }

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Brackets the content with two commands in the current queue, without opening a group of its
    // own.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    saveScissorState();
    // The rectangle is worked out when the command runs and is already cut to the nearest clipping
    // layout, so it can replace that layout's box.
    const Rect& r = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    glView()->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Puts back the scissor box and test of the enclosing clipping (off when there is none).
void Layout::onAfterVisitScissor() { restoreScissorState(); }

// --- cloning

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copySpecialProperties(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    if (!layout) return;
    // The nine-slice flag goes first so that the image loads into the right kind of renderer, and
    // the insets follow the image because loading resets them.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    // Creates the layer, if the type has one; the setters below then store each value and pass it
    // on to that layer.
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    // Switches clipping off and on again if it is enabled, so the stencil node ends up matching
    // the model's type although the flag was copied first.
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
}

}  // namespace stage::ui

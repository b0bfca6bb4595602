#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Types.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/scene/StencilState.h"
#include "stage/ui/LayoutProtocol.h"
#include "stage/ui/Widget.h"

#include <GLES2/gl2.h>

#include <string>

namespace stage {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace stage

namespace stage::ui {

// The container widget. Gives widget children the layout parameter its layout type
// needs and arranges them through a layout manager once per change, during the next
// visit. Paints an optional background (solid colour or gradient, and an image that may
// be a nine-slice image) behind its children and can clip its content, through one
// stencil bit per nesting level or through the scissor box (cut by the nearest clipping
// ancestor layout's box).
//
// Stencil clipping deeper than the surface has stencil bits clips with the scissor box
// instead (logged once). Both clippings put back the stencil, depth-mask and scissor
// state they found.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType { STENCIL, SCISSOR };
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    static Layout* create();
    // The object factory's creator.
    static Ref* createInstance();

    Layout() = default;
    ~Layout() override;

    bool init() override;
    std::string getDescription() const override { return "Layout"; }

    // --- children: widget children get this layout type's parameter; each change makes
    // a layout pass due.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- layout
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void requestDoLayout() { _doLayoutDirty = true; }
    // Arranges the children when a pass is due.
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }
    void supplyTheLayoutParameterLackToChild(Widget* child);

    // --- background image: an empty name is ignored.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    // The image renderer (a sprite, or a nine-slice sprite while nine-slice is on), or null.
    Node* getBackGroundImageRenderer() const { return _backGroundImage; }

    // --- background colour
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _cColor; }
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // --- clipping
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // Redraws the stencil shape over the current content size (the argument is unused).
    void setStencilClippingSize(const Size& size);
    // The scissor rectangle in world points, cut by the clipping parent's; recomputed
    // only after entering the scene or a size change.
    const Rect& getClippingRect();
    // The stencil layer counter shared by all layouts: -1 while none is drawing.
    static int getStencilLayer();

    // --- focus: vertical and horizontal layouts walk their children in child order.
    // Moving past the last (or before the first) child wraps around.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // A layout that receives the focus hands it to one of its children.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // Picks the child index that takes the focus passed into this layout from the
    // given widget (may be null); init binds findNearestChildWidgetIndex.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    static ObjectFactory::TInfo __Type;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void addBackGroundImage();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void drawFullScreenQuadClearStencil();

    // --- focus search steps
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // Whether `widget` is at the edge of every enclosing layout in `direction`.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    // Whether an enclosing layout of `widget` loops along `direction`.
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool checkFocusEnabledChild() const;
    // Makes the nearest or the farthest child chooser the pass-focus chooser.
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFirstFocusEnabledWidgetIndex() const;
    // The first widget child at or after `index`, else the first one before it, else null.
    Widget* getChildWidgetByIndex(ssize_t index) const;
    Widget* findFirstNonLayoutWidget() const;
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;

    bool _clippingEnabled = false;
    bool _backGroundScale9Enabled = false;
    Node* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector = Vec2(0, -1);
    uint8_t _cOpacity = 255;
    Size _backGroundImageTextureSize;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;  // retained
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _doLayoutDirty = true;
    bool _clippingRectDirty = true;

    // GL state found before this layout's clipping, put back after it.
    StencilState _savedStencil;
    GLboolean _currentScissorEnabled = GL_FALSE;
    GLint _currentScissorBox[4] = {0, 0, 0, 0};

    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    GLint _mask_layer_le = 0;
    // This frame's stencil level had no stencil bit left: it clips with the scissor box.
    bool _stencilOverflowed = false;

    bool _loopFocus = false;
    bool _passFocusToChild = true;
    // Set on a layout entered from outside during a search; cleared when it acts on it.
    bool _isFocusPassing = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

private:
    void saveScissorState();
    void restoreScissorState();
    void addChildWithParameter(Node* child, int localZOrder, int tag, const std::string* name);
    // The widget `w` entered by a walk from `current`: a layout answers itself, another
    // widget takes the focus.
    Widget* enterFocusedWidget(FocusDirection direction, Widget* current, Widget* w);
    // Past the end of the children without loop focus.
    Widget* leaveAtEdge(FocusDirection direction, Widget* current);
    // The walk in child order behind getNextFocusedWidget and getPreviousFocusedWidget.
    Widget* walkFocus(FocusDirection direction, Widget* current, bool forward);
    int findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest);
    float calculateDistance(Widget* baseWidget, bool nearest);
};

}  // namespace stage::ui

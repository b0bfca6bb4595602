#pragma once

#include "stage/foundation/Prefetch.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace stage {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class NodeWatcher;
class PhysicsBody;
class Renderer;
class Scene;
class Touch;

class Node;
// Sibling order: lower local z first, then earlier arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

// The base of the scene graph: a node has a parent, an ordered list of children, a
// transform relative to its parent, a colour and opacity that cascade down the tree, and
// takes part in the enter/exit life cycle of the running scene. Its actions, timers and
// event listeners run through the services it holds (the director's by default).
class Node : public Ref {
public:
    // Nodes and everything derived from them live in the shared small-object pool (huge
    // pages, cache-line aligned), except in builds with the address checker, which must
    // see every allocation.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;

    // Bits of the mask passed down the tree while visiting.
    enum {
        FLAGS_TRANSFORM_DIRTY = (1 << 0),     // a transform on the path from the root changed
        FLAGS_CONTENT_SIZE_DIRTY = (1 << 1),  // a content size on the path changed
        FLAGS_DIRTY_MASK = (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY),
    };

    // The tag of a node that has none.
    static constexpr int INVALID_TAG = -1;

    // Every insertion of a child and every reorderChild takes the next value, so later
    // arrivals compare greater. Never reset.
    static int32_t s_globalOrderOfArrival;

    // A new node after init(), autoreleased; null when init() fails.
    static Node* create();

    // Takes the director's services and the installed script engine's type.
    Node();
    ~Node() override;

    // "<Node | Tag = %d" (no closing bracket).
    virtual std::string getDescription() const;

    // ---- z order ----
    // Drawing order among siblings; the parent re-sorts before its next visit.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value without telling the parent.
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    // Order of this node's render commands across the whole frame.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // ---- scale ----
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    // Sets X, Y and Z.
    virtual void setScale(float scale);
    // The X scale.
    virtual float getScale() const { return _scaleX; }
    // Sets X and Y; Z stays.
    virtual void setScale(float scaleX, float scaleY);

    // ---- position (points, in the parent's space) ----
    virtual void setPosition(const Vec2& position);
    // Position as a fraction of the parent's content size, resolved at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    // Also sets the global z order.
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // ---- skew (degrees) ----
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // ---- anchor point and content size ----
    // With a physics body only (0.5, 0.5) is accepted.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    // The anchor point times the content size.
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    // A hidden node and its subtree are not visited.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // ---- rotation (degrees, clockwise on screen) ----
    // Sets both skew rotations.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationSkewX; }
    // (rotation about X, rotation about Y, rotation in the plane).
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationSkewX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationSkewY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // With true the position places the lower-left corner instead of the anchor point.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // ---- children ----
    // The child must not be null and must not have a parent. The plain form keeps the
    // child's z order, tag and name; the tag form keeps its name; the name form its tag.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // The first child with that tag in the current order, or null.
    virtual Node* getChildByTag(int tag) const;
    // The first child with that name, or null.
    virtual Node* getChildByName(const std::string& name) const;
    // Calls `callback` on each node the name path matches until it returns true.
    // Components are whole-name regular expressions separated by "/"; a leading "//"
    // searches the whole subtree, a trailing "/.." moves the search one level up.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    // Stores the parent (not retained) and marks the transform dirty.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    // ---- removal ----
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Nothing when `child` is not a child of this node.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // `child` must be a child of this node. Gives it a new order of arrival.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when their order changed since the last sort.
    virtual void sortAllChildren();

    // ---- identity ----
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);
    // A user pointer; never touched by the node.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    // A user object, retained.
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);
    // Watchers are told when this node is destroyed (NodeWatcher); a watcher added twice
    // is told once. Neither call changes how long the node lives.
    void addWatcher(NodeWatcher* watcher);
    void removeWatcher(NodeWatcher* watcher);

    // ---- shader program ----
    // The program state this node draws with, retained; null until one is set.
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);
    // The state's program; null without a state.
    GLProgram* getGLProgram() const;
    // Replaces the state by the shared state of `program` (unless that program is current).
    void setGLProgram(GLProgram* program);

    // ---- life cycle ----
    // On the stage: between onEnter and onExit.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the actions and timers of the node and its subtree for good.
    virtual void cleanup();

    // ---- drawing ----
    // Adds the node's render commands; nothing on a plain node.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // Refreshes the transforms of the subtree, then draws it: children with negative
    // local z, this node, the other children.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The scene this node is in, null when it is not in one.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // ---- services ----
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // Per-frame update once scheduled: the script update handler, then the components.
    virtual void update(float delta);
    // Lets batching subclasses write their quads; the plain node forwards to its children.
    virtual void updateTransform();

    // ---- transforms ----
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Fixes the transform until a setter marks it dirty again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // ---- components ----
    // False when a component of that name is attached already.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual void removeAllComponents();

    // ---- opacity and colour ----
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    // Nothing on a plain node.
    virtual void setOpacityModifyRGB(bool opacityModifyRGB) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // Set-up after construction; true on a plain node.
    virtual bool init();

    // ---- non-virtual members ----
    // Appends the child and sets its z order, then either its tag or its name.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Exits (when running), cleans up (on request) and erases the child at `index`.
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    // Null without a container or without a component of that name.
    Component* getComponent(const std::string& name);

    // The body or null.
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // Attaches the body (retained; null detaches): it moves to this node's position,
    // rotation and scale in the nearest physics scene and joins that scene's world. The
    // anchor point stays in the middle while a body is attached.
    void setPhysicsBody(PhysicsBody* body);

    // ---- actions through the action manager ----
    // Runs the action on this node (paused while the node is not running); returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // ---- scheduling through the scheduler ----
    // Calls update(dt) every frame at priority 0 (paused while not running).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Per-frame update that also calls the script function `handler`.
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    // Pauses / resumes this node's timers, actions and event listeners (not its children's).
    void pause();
    void resume();

    // ---- life-cycle callbacks, each called first in its operation ----
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    // ---- visiting helpers ----
    // Folds this node's changes into the parent's flags and refreshes the model-view
    // transform when anything on the path changed; returns the node's flags.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The parent transform times this node's node-to-parent transform.
    Mat4 transform(const Mat4& parentTransform);
    // An extra transform applied after the computed one.
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    // Null switches the extra transform off.
    void setAdditionalTransform(Mat4* additionalTransform);

    // ---- coordinate conversions ----
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // The model-view transform as of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // The script update handler id, 0 when none.
    int getScriptUpdateHandler() const { return _scriptUpdateHandler; }
    int getScriptType() const { return _scriptType; }

    // Name-path search steps (see enumerateChildren).
    bool doEnumerate(std::string name, std::function<bool(Node*)> callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name, std::function<bool(Node*)> callback) const;

    // ---- cascading ----
    // Recomputes the displayed value from the parent's (when it cascades) and pushes it down.
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Pushes the displayed colour and opacity into a subclass's vertices; nothing here.
    virtual void updateColor() {}

    // Hooks that push the node's position, rotation and scale (in the space of a scene
    // with a physics world, else its own) into its body; each recurses into the children.
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);
    // The same for this node's own body only.
    void syncPhysicsBodyPosition(Scene* scene);
    void syncPhysicsBodyRotation(Scene* scene);
    void syncPhysicsBodyScale(Scene* scene);

protected:
    // Attached physics bodies in the process. The transform setters tell the physics
    // hooks about changes only while there is one.
    static int s_physicsBodyCount;

    // The three physics hooks a scale change runs.
    void updatePhysicsBodiesAfterScale();

    // The colour and opacity step of adding a child: the same values as re-running this
    // node's cascades, but when they are settled only the new child is computed.
    void cascadeToAddedChild(Node* child);
    // Called by updateDisplayedColor / updateDisplayedOpacity with the value handed in:
    // the node is settled when it is what the parent hands down, else it and its
    // ancestors are marked unsettled.
    void noteCascadedColor(const Color3B& parentColor);
    void noteCascadedOpacity(uint8_t parentOpacity);
    // After disableCascadeOpacity has set the displayed opacity to the real one.
    void settleAfterDisablingOpacity();
    // Marks this node and every ancestor.
    void unsettleCascadeColor();
    void unsettleCascadeOpacity();

    // In a loop over `children` about to handle index i: asks the cache for what a frame
    // reads of the child kPrefetchDistance ahead: Node's fields, and the first
    // kSubclassFrameBytes after them, where a drawing subclass keeps its hottest fields
    // (a sprite's quad and command). Only the address is used: a value read from the
    // child here would wait on the very memory being asked for.
    static void prefetchChildAhead(const Vector<Node*>& children, ssize_t i);
    static constexpr size_t kSubclassFrameBytes = 352;

    // Sets _transformUpdated, _transformDirty and _inverseDirty.
    void markTransformDirty() {
        _transformUpdated = true;
        _transformDirty = true;
        _inverseDirty = true;
    }

    // Fields are grouped by when a frame reads them, hottest first, so that moving a node
    // and visiting it touch as few cache lines as possible: the flags and the position a
    // setter writes share the object's first line; what the visit reads follows.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _normalizedPositionInUse = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _hasAdditionalTransform = false;
    // A sprite's batched quad needs recomputing (for the sprite and its sprite children).
    // Only Sprite uses them; they live here, beside the flags a transform setter writes,
    // so that moving a sprite touches one cache line of it.
    bool _batchQuadDirty = false;
    bool _batchQuadRecursiveDirty = false;
    Vec2 _position;
    float _positionZ = 0;

    Vector<Node*> _children;  // retained
    Node* _parent = nullptr;  // not retained

    float _scaleX = 1;
    float _scaleY = 1;
    float _scaleZ = 1;
    float _rotationSkewX = 0;
    float _rotationSkewY = 0;
    float _rotationX = 0;
    float _rotationY = 0;
    float _skewX = 0;
    float _skewY = 0;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;

    int32_t _localZOrder = 0;
    float _globalZOrder = 0;
    int32_t _orderOfArrival = 0;
    bool _reorderChildDirty = false;
    bool _running = false;
    bool _transitionFinished = false;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = true;
    bool _cascadeOpacityEnabled = true;
    // Set when this node's displayed colour (opacity), or one below it, may differ from
    // what re-running its cascade gives; such a node and all its ancestors are marked.
    // Cleared when the node's displayed value is recomputed from its parent's.
    bool _cascadeColorUnsettled = false;
    bool _cascadeOpacityUnsettled = false;

    GLProgramState* _glProgramState = nullptr;  // retained

    Mat4 _modelViewTransform;
    mutable Mat4 _transform;

    // Read outside the frame's path.
    Vec2 _normalizedPosition;
    mutable Mat4 _inverse;
    Mat4 _additionalTransform;

    int32_t _tag = INVALID_TAG;
    std::string _name;
    size_t _nameHash = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;  // retained
    // Made with the first watcher: most nodes have none.
    std::unique_ptr<std::vector<NodeWatcher*>> _watchers;

    Scheduler* _scheduler = nullptr;              // retained
    ActionManager* _actionManager = nullptr;      // retained
    EventDispatcher* _eventDispatcher = nullptr;  // retained

    int32_t _scriptUpdateHandler = 0;
    int32_t _scriptType = 0;

    ComponentContainer* _componentContainer = nullptr;  // owned

    PhysicsBody* _physicsBody = nullptr;
    float _physicsBaseScaleX = 1;
    float _physicsBaseScaleY = 1;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

inline void Node::prefetchChildAhead(const Vector<Node*>& children, ssize_t i) {
    if (i + kPrefetchDistance < children.size())
        prefetchBytes<sizeof(Node) + kSubclassFrameBytes>(children.at(i + kPrefetchDistance));
}

}  // namespace stage

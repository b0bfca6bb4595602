#pragma once

#include <string>

#include "stage/editor/armature/BoneData.h"
#include "stage/editor/armature/DecorativeDisplay.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"

namespace editor {

class Armature;
class Bone;

// A bone's displays and the one it shows. The shown node is not a scene-graph child of
// anything: the armature draws it.
class DisplayManager : public stage::Ref {
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager() = default;
    ~DisplayManager() override;

    bool init(Bone* owner);
    // The bone went first.
    void forgetBone() { bone = nullptr; }
    // The bone changed armatures: its particle systems, whose parent pointer is the
    // armature without being its children, point at the new one (or at none).
    void moveParticleDisplays(Armature* from, Armature* to);

    virtual void initDisplayList(BoneData* boneData);
    // A copy of the description at `index` inside the list, else appended; shown at once
    // when `index` is the current one.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(stage::Node* display, int index);
    void removeDisplay(int index);

    // An index outside the list shows nothing, as -1 does.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    const stage::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return decoDisplayList; }
    stage::Node* getDisplayRenderNode() const { return displayRenderNode; }
    int getDisplayRenderNodeType() const { return displayType; }
    int getCurrentDisplayIndex() const { return displayIndex; }

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* entry);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return currentDecoDisplay; }
    // Null outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;

    virtual void setVisible(bool flag);
    virtual bool isVisible() const { return visible; }
    virtual bool containPoint(const stage::Vec2& point);
    virtual bool containPoint(float x, float y);
    virtual void setForceChangeDisplay(bool force) { forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return forceChangeDisplay; }

    stage::Size getContentSize() const;
    stage::Rect getBoundingBox() const;
    stage::Vec2 getAnchorPoint() const;
    stage::Vec2 getAnchorPointInPoints() const;

private:
    // The entry at `index` inside the list, else a new one appended.
    DecorativeDisplay* entryForIndex(int index);
    void showIfCurrent(int index);

    stage::Vector<DecorativeDisplay*> decoDisplayList;
    stage::Node* displayRenderNode = nullptr;
    int displayType = DISPLAY_NONE;
    DecorativeDisplay* currentDecoDisplay = nullptr;
    int displayIndex = -1;
    bool forceChangeDisplay = false;
    bool visible = true;
    Bone* bone = nullptr;
};

// Whether the point, taken into the sprite's node space (written to outPoint), lies in
// its rectangle (0, 0, width, height).
bool isSpriteContainPoint(stage::Sprite* sprite, const stage::Vec2& point, stage::Vec2& outPoint);

}  // namespace editor

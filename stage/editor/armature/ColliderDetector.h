#pragma once

#include "stage/editor/armature/ColliderBody.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Mat4.h"

namespace editor {

class Bone;

// The collision contours of one bone display. While active (its display is the bone's
// current one) every move of the display places each contour into the armature's
// parent space; scripts read the placed points for their own hit tests.
class ColliderDetector : public stage::Ref {
public:
    static ColliderDetector* create(Bone* bone = nullptr);

    ColliderDetector() = default;
    ~ColliderDetector() override;

    // Empties the body list.
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { this->bone = bone; }
    virtual Bone* getBone() const { return bone; }

    // One body per contour, in order; a null contour is skipped.
    void addContourData(ContourData* contour);
    void addContourDataList(const stage::Vector<ContourData*>& contours);

    void setActive(bool flag) { active = flag; }
    bool getActive() const { return active; }
    const stage::Vector<ColliderBody*>& getColliderBodyList() const { return colliderBodyList; }

    // Places every contour point by the matrix; nothing while inactive.
    void updateTransform(const stage::Mat4& matrix);

private:
    stage::Vector<ColliderBody*> colliderBodyList;
    bool active = false;
    Bone* bone = nullptr;
};

}  // namespace editor

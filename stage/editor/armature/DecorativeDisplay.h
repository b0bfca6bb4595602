/*
 * Ties a display's description to the node built from it and to the detector for its contours, as
 * a plain holder with no logic of its own here. DisplayFactory reads the description to build the
 * node and adds the detector when contours exist; DisplayManager keeps the entries and shows one.
 * Any of the three pointers may be null.
 */
#pragma once

#include "stage/editor/armature/ColliderDetector.h"
#include "stage/editor/armature/DisplayData.h"
#include "stage/foundation/Ref.h"
#include "stage/scene/Node.h"

namespace editor {

// One display a bone can show: its description, its node and its image's contours.
class DecorativeDisplay : public stage::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(stage::Node* node);
    virtual stage::Node* getDisplay() const { return display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return colliderDetector; }

private:
    stage::Node* display = nullptr;
    DisplayData* displayData = nullptr;
    ColliderDetector* colliderDetector = nullptr;
};

}  // namespace editor

#pragma once

#include <string>

#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/DisplayData.h"
#include "stage/foundation/Vector.h"

namespace editor {

// One bone of an armature; its transform is the bone's rest pose.
class BoneData : public BaseData {
public:
    static BoneData* create();

    BoneData() = default;
    ~BoneData() override = default;

    virtual bool init() { return true; }

    // Appends, retaining.
    void addDisplayData(DisplayData* displayData);
    // The display at `index`, or null outside the list.
    DisplayData* getDisplayData(int index);

    std::string name;
    // The parent bone's name; empty for none.
    std::string parent;
    stage::Vector<DisplayData*> displays;
};

}  // namespace editor

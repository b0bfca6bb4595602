#pragma once

#include <string>

#include "stage/foundation/Ref.h"

namespace editor {

// The kinds of display a bone can show.
enum DisplayType {
    DISPLAY_SPRITE = 0,
    DISPLAY_ARMATURE = 1,
    DISPLAY_PARTICLE = 2,
    DISPLAY_NONE = 3,
};

// One display that a bone can show: an image, a nested armature or a particle system.
class DisplayData : public stage::Ref {
public:
    static DisplayData* create();
    // `name` without its last extension ("a.b.png" gives "a.b"; "a" stays "a").
    static std::string changeDisplayToTexture(const std::string& name);

    DisplayData() = default;
    ~DisplayData() override = default;

    // Copies the name and the display type.
    virtual void copy(DisplayData* other);

    int displayType = DISPLAY_NONE;
    // Image name, armature name or particle property-list path.
    std::string name;
};

}  // namespace editor

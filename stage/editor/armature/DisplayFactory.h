#pragma once

#include <string>

#include "stage/editor/armature/DecorativeDisplay.h"
#include "stage/editor/armature/DisplayData.h"

namespace editor {

class Bone;
class Skin;

// Makes the node of a display from its description and lets the shown node follow its bone.
class DisplayFactory {
public:
    // Gives the entry a copy of the description and makes its node.
    static void addDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* entry);
    // Runs with every bone update: moves the shown node when the bone moved.
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
    // The nested armature of the description's name, bound to the bone.
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* entry);
    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* entry);
    // Anchor from the image's texture description; a detector for its contours.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* entry, const std::string& displayName, Skin* skin);
};

}  // namespace editor

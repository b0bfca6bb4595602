#pragma once

#include <string>

#include "stage/editor/armature/DecorativeDisplay.h"
#include "stage/editor/armature/DisplayData.h"

namespace stage {
class Node;
}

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
    static void addParticleDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
    // A quad particle system from the description's property list, its parent pointer the
    // bone's armature (it is no child of it); none, with a log line, when the list cannot
    // be read.
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* entry);
    // Places the shown system at the bone's armature-space position and scale, then steps it.
    static void updateParticleDisplay(Bone* bone, stage::Node* node, float dt);
    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* entry);
    // Anchor from the image's texture description; a detector for its contours.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* entry, const std::string& displayName, Skin* skin);
};

}  // namespace editor

#pragma once

// The project's own writer of armature files: from description objects it writes the XML,
// JSON and packed encodings of a chosen data version, so that tests read each encoding
// back and compare it with the description.
//
// What each encoding cannot carry, the writer leaves out:
//  - XML keeps no bone transform or skin, no easing parameters, no image sizes (only
//    the pivot they give) and no content scale; keyframes carry durations; "twE" 2 is
//    written as is (the reader turns it into 3);
//  - JSON below data version 1.1 keeps no colour (it would sit in element 0 of an array);
//  - below data version 0.3 keyframes carry durations instead of start frames.
// Keyframe start frames and durations in the description must agree: durations are what
// the XML and the old versions write.

#include <string>
#include <vector>

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/TextureData.h"

namespace stage::test {

struct ArmatureFileContent {
    std::vector<editor::ArmatureData*> armatures;  // not owned
    std::vector<editor::AnimationData*> animations;
    std::vector<editor::TextureData*> textures;
    // Sprite-sheet names listed by JSON and packed files (with their extension).
    std::vector<std::string> sheets;
    float contentScale = 1.0f;
    // Written into the armatures; the XML root's "version" is `xmlVersion`.
    float dataVersion = 1.1f;
    float xmlVersion = 2.0f;
};

std::string writeArmatureXml(const ArmatureFileContent& content);
std::string writeArmatureJson(const ArmatureFileContent& content);
// The packed file; empty when a list is too long for the packed form (255).
std::string writeArmatureCsb(const ArmatureFileContent& content, bool compress = false);

}  // namespace stage::test

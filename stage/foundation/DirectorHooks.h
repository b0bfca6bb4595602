#pragma once

#include "stage/foundation/math/Vec2.h"

namespace stage {

class Node;

// What the event classes read from the director: its running scene (the scene-graph
// order of listeners) and its conversion of view points into scene coordinates (touch
// locations). The director installs both when it is created; until then there is no
// running scene and points convert unchanged. Tests install their own.
class DirectorHooks {
public:
    using RunningSceneGetter = Node* (*)();
    using PointConverter = Vec2 (*)(const Vec2& viewPoint);

    static void setRunningSceneGetter(RunningSceneGetter getter);
    static void setConvertToGL(PointConverter converter);

    // Null when nothing is installed or no scene runs.
    static Node* getRunningScene();
    static Vec2 convertToGL(const Vec2& viewPoint);
};

}  // namespace stage

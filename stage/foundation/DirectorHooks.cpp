/*
 * Holds two process-wide function pointers and forwards to them when they are set. Passing null to
 * a setter brings back the fallback: no running scene, and points returned as they came.
 */
#include "stage/foundation/DirectorHooks.h"

namespace stage {

namespace {
DirectorHooks::RunningSceneGetter s_runningScene = nullptr;
DirectorHooks::PointConverter s_convertToGL = nullptr;
}  // namespace

void DirectorHooks::setRunningSceneGetter(RunningSceneGetter getter) { s_runningScene = getter; }

void DirectorHooks::setConvertToGL(PointConverter converter) { s_convertToGL = converter; }

Node* DirectorHooks::getRunningScene() { return s_runningScene ? s_runningScene() : nullptr; }

Vec2 DirectorHooks::convertToGL(const Vec2& viewPoint) {
    return s_convertToGL ? s_convertToGL(viewPoint) : viewPoint;
}

}  // namespace stage

#pragma once

// Opens a headless GL view of `width` x `height` points at `scale` pixels per point and
// installs it on the director. The caller owns one reference (release it in tear-down);
// null when no view could be made.

#include "stage/platform/GLView.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/scene/Director.h"

namespace stage::test {

inline GLView* openHeadlessView(const char* name, float width, float height, float scale = 1.0f) {
    platform::setScreenScale(scale);
    STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Headless);
    GLView* view = GLView::createWithRect(name, Rect(0, 0, width, height), 1.0f);
    if (view == nullptr) return nullptr;
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    return view;
}

}  // namespace stage::test

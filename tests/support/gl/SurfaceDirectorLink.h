#pragma once

// Links the director's renderer, texture cache and scheduler into the renderer area, with
// a window the size of the headless test surface under a pixel projection (origin bottom
// left), so that nodes draw straight into GLTest's surface.
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/RendererServices.h"
#include "stage/scene/Director.h"
#include "support/gl/GLTest.h"

namespace stage::test {

// `contentScale` answers the renderer's content scale factor.
inline void linkDirectorToSurface(float (*contentScale)()) {
    RendererServices services;
    services.renderer = [] { return Director::getInstance()->getRenderer(); };
    services.textureCache = [] { return Director::getInstance()->getTextureCache(); };
    services.scheduler = [] { return Director::getInstance()->getScheduler(); };
    services.winSize = [] { return Size(GLTest::kWidth, GLTest::kHeight); };
    setRendererServices(services);
    DirectorLink link;
    link.projectionMatrix = [] {
        Mat4 ortho;
        Mat4::createOrthographicOffCenter(0, GLTest::kWidth, 0, GLTest::kHeight, -1024, 1024, &ortho);
        return ortho;
    };
    link.contentScaleFactor = contentScale;
    setDirectorLink(link);
}

}  // namespace stage::test

/*
 * Runs two blended scene changes, both set up in onEnter. The colour fade swaps the scenes at the
 * halfway point, while its layer is opaque. The cross-fade renders both scenes into textures once
 * and fades the outgoing picture over the incoming one, swapping the real scenes only at the end.
 * Each hangs its layer under kSceneFadeTag, by which onExit removes it again.
 */
#include "stage/actions/TransitionFades.h"

#include "stage/actions/CallFunc.h"
#include "stage/actions/Fade.h"
#include "stage/actions/Sequence.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Director.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Sprite.h"

#include <GLES2/gl2.h>

namespace stage {

namespace {

constexpr int kFadeLayerZ = 2;

// A window-sized capture of `scene`, centred; null when no texture can be made.
RenderTexture* capture(Scene* scene) {
    const Size& s = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height));
    if (!texture) return nullptr;
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(Vec2(s.width / 2, s.height / 2));
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Drawing done between begin and end lands in the texture, so the visit must stay between the
    // two.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return makeTransition<TransitionFade>([&](TransitionFade* t) {
        if (!t->initWithDuration(duration, scene)) return false;
        t->_color = Color4B(color.r, color.g, color.b, 0);
        return true;
    });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    // Hidden until hideOutShowIn, so the incoming scene cannot show through the layer during the
    // first half.
    _inScene->setVisible(false);
    addChild(layer, kFadeLayerZ, kSceneFadeTag);
    Node* f = getChildByTag(kSceneFadeTag);
    const float half = _duration / 2;
    // For a duration of 1.2 the layer covers the screen after 0.6, the scenes are exchanged behind
    // it, and the remaining 0.6 uncovers the new one.
    runTracked(f, Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                   FadeOut::create(half), finishAction(), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kSceneFadeTag, false);
}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Nodes pass their colour and opacity down by default: the transparent black layer
    // must not darken or hide the captures it holds.
    layer->setCascadeOpacityEnabled(false);
    layer->setCascadeColorEnabled(false);
    RenderTexture* inTexture = capture(_inScene);
    RenderTexture* outTexture = inTexture ? capture(_outScene) : nullptr;
    if (!inTexture || !outTexture) {
        log("TransitionCrossFade: no capture of the scenes; the transition ends at once");
        hideOutShowIn();
        finish();
        return;
    }
    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    // The outgoing picture is weighted by its alpha and what lies beneath it by the rest: at
    // opacity 255 an opaque capture covers the incoming picture, at 0 only the incoming one is
    // left. This needs outTexture to be drawn second, hence the order of the addChild calls.
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    runTracked(outTexture->getSprite(),
               Sequence::create(FadeTo::create(_duration, 0), CallFunc::create([this] { hideOutShowIn(); }),
                                finishAction(), nullptr));
    addChild(layer, kFadeLayerZ, kSceneFadeTag);
}

void TransitionCrossFade::onExit() {
    removeChildByTag(kSceneFadeTag, false);
    TransitionScene::onExit();
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace stage

/*
 * Draws a bone's image as one quad whose corners are already in armature space. setSkinData turns
 * a decomposed placement into skinTransform, updateArmatureTransform multiplies that by the bone's
 * matrix, updateTransform bakes the product into the quad's corners, and draw submits the quad
 * under the current model-view matrix. Until a bone is set, the node keeps the transform built
 * from its own properties.
 */
#include "stage/editor/armature/Skin.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/Bone.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Director.h"
#include "stage/scene/SpriteFrameCache.h"

namespace editor {

namespace {
constexpr float kSkinRadiansToDegrees = 57.29578f;
}  // namespace

Skin* Skin::create() {
    auto* skin = new Skin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::createWithSpriteFrameName(const std::string& name) {
    auto* skin = new Skin();
    if (!skin->initWithSpriteFrameName(name)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::create(const std::string& file) {
    auto* skin = new Skin();
    if (!skin->initWithFile(file)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

bool Skin::initWithSpriteFrameName(const std::string& name) {
    displayName = name;
    stage::SpriteFrame* frame = stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) return false;
    return initWithSpriteFrame(frame);
}

bool Skin::initWithFile(const std::string& file) {
    displayName = file;
    return Sprite::initWithFile(file);
}

void Skin::setSkinData(const BaseData& data) {
    skinData.copy(&data);
    setScaleX(skinData.scaleX);
    setScaleY(skinData.scaleY);
    setRotationSkewX(skinData.skewX * kSkinRadiansToDegrees);
    // The data's Y skew has the opposite sign to the sprite's. A plain rotation is stored as skewX
    // 0.5 and skewY -0.5, and both properties then become 28.65 degrees.
    setRotationSkewY(skinData.skewY * -kSkinRadiansToDegrees);
    setPosition(stage::Vec2(skinData.x, skinData.y));
    // Must be read after the setters, to hold the new placement, and before
    // updateArmatureTransform replaces the node's matrix with the bone product.
    skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* owner) {
    bone = owner;
    if (bone != nullptr && bone->getArmature() != nullptr) armature = bone->getArmature();
}

stage::Mat4 Skin::getNodeToWorldTransform() const {
    if (armature == nullptr) return Sprite::getNodeToWorldTransform();
    return stage::TransformConcat(armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

void Skin::updateArmatureTransform() {
    if (bone == nullptr) return;
    setNodeToParentTransform(stage::TransformConcat(bone->getNodeToArmatureTransform(), skinTransform));
}

void Skin::updateTransform() {
    if (!_visible) {
        // A hidden skin still writes its atlas slot, but with all corners on one point, so it
        // covers no pixels.
        _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = stage::Vec3(0, 0, 0);
    } else {
        const float* m = getNodeToParentTransform().m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        // Column-major 2D product: m[0], m[1] are the x axis, m[4], m[5] the y axis and m[12],
        // m[13] the translation. With scale 2, translation 5 and a width of 10 from offset 0, the
        // right edge lands at x 25.
        auto corner = [&](float px, float py) {
            return stage::Vec3(px * m[0] + py * m[4] + m[12], px * m[1] + py * m[5] + m[13], z);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
    }
    // The skin's own slot: writing at the atlas's quad count would grow it every frame.
    if (_textureAtlas != nullptr && _atlasIndex >= 0) _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

void Skin::draw(stage::Renderer* renderer, const stage::Mat4& /*transform*/, uint32_t /*flags*/) {
    if (renderer == nullptr || _glProgramState == nullptr || _texture == nullptr) return;
    const stage::Mat4 modelView =
        stage::Director::getInstance()->getMatrix(stage::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, &_quad, 1, modelView,
                     _texture->getAlphaTextureName());
    // The renderer is handed the address of a member, not of a local command that would end with
    // this call.
    renderer->addCommand(&quadCommand);
}

}  // namespace editor

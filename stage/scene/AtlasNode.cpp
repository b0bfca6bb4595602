/*
 * Sets up a texture atlas for equal tiles and draws its leading quads with one command.
 * Initialisation builds the atlas, then derives the blend function, the opacity mode and the tile
 * counts from its texture. Colour changes pass through setColor, which remembers the base colour
 * and gives Node the colour to show. Changes of opacity, texture or opacity mode call it again
 * where the shown colour depends on them.
 */
#include "stage/scene/AtlasNode.h"

#include "stage/foundation/Log.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

namespace stage {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    auto* node = new AtlasNode();
    if (node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

AtlasNode::~AtlasNode() {
    if (_textureAtlas) _textureAtlas->release();
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // A tile of no size would divide by zero when counting the tiles.
    if (texture == nullptr || tileWidth < 1 || tileHeight < 1) {
        log("AtlasNode: no texture or tile size %d x %d", tileWidth, tileHeight);
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // The new atlas is completed before the old one is released, so a failure here leaves the node
    // with the atlas it had.
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        log("AtlasNode: could not make an atlas of %d quads", itemsToRender);
        return false;
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;

    // These steps read the texture through _textureAtlas, so they must follow the assignment
    // above.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    // Set before returning, or the node would have no program to draw with.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (texture == nullptr || _itemWidth < 1 || _itemHeight < 1) return;
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Partial tiles at the edge are not counted: a texture 100 wide with tiles 32 wide gives 3
    // items per row.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

// A premultiplied or null texture leaves the blend function as it is, which is why initWithTexture
// sets the premultiplied one first.
void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    // Retaining before releasing keeps the atlas alive when the same one is passed again. Tile
    // counts, blend function and quads to draw are not recalculated here.
    if (textureAtlas) textureAtlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (renderer == nullptr || _textureAtlas == nullptr || _glProgramState == nullptr) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas holds, whatever the subclass set.
    ssize_t count = _quadsToDraw < 0 ? 0 : _quadsToDraw;
    if (count > _textureAtlas->getCapacity()) count = _textureAtlas->getCapacity();
    // The command is a member because the renderer is given its address, and a local one would be
    // gone when draw returns.
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, _glProgramState, _blendFunc,
                      _textureAtlas->getQuads(), count, transform, 0);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // Premultiplies with integer arithmetic: red 200 at opacity 128 gives 25600 / 255 = 100.
        shown.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    // Starts from the base colour, not the shown one, so repeated fades do not darken it step by
    // step and raising the opacity brings the full colour back.
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool modify) {
    // Read before the flag changes, because getColor depends on it. With base red 200 shown as
    // 100, switching the mode off must pick up 200; reading afterwards would make 100 the new
    // base.
    const Color3B color = getColor();
    _isOpacityModifyRGB = modify;
    setColor(color);
}

}  // namespace stage

/*
 * Holds the data a tile layer takes over from a parsed map and turns it into positions and depths.
 * takeRecords comes first, since readInternalProperties looks in the properties it copies, and
 * vertexZAt then answers from the depth settings found there. The GID array is freed here, while
 * the tileset is shared by reference count.
 */
#include "stage/tilemaps/TMXLayerRecord.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "stage/tilemaps/TMXLayerInfo.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "stage/tilemaps/TMXTileSprite.h"
#include "stage/tilemaps/TMXTilesetInfo.h"

#include <cstdlib>

namespace stage {

TMXLayerRecord::~TMXLayerRecord() {
    if (_tileSet != nullptr) _tileSet->release();
    std::free(_tiles);
}

void TMXLayerRecord::setTiles(uint32_t* tiles) {
    if (tiles == _tiles) return;
    std::free(_tiles);
    _tiles = tiles;
}

void TMXLayerRecord::setTileSet(TMXTilesetInfo* info) {
    // Retaining before releasing keeps the tileset alive when the same one is set again and this
    // record holds its last reference.
    if (info != nullptr) info->retain();
    if (_tileSet != nullptr) _tileSet->release();
    _tileSet = info;
}

Value TMXLayerRecord::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

void TMXLayerRecord::takeRecords(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    _layerName = layerInfo->getName();
    _layerSize = layerInfo->getLayerSize();
    // Taking the same layer record twice brings back the pointer already held, which must survive.
    if (_tiles != layerInfo->getTiles()) std::free(_tiles);
    _tiles = layerInfo->getTiles();
    // The layer owns the GIDs from now on, whoever built it.
    layerInfo->setOwnTiles(false);
    _properties = layerInfo->getProperties();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    // Depth goes back to a fixed 0 until readInternalProperties finds "st_vertexz" in the
    // properties just taken.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
}

void TMXLayerRecord::readInternalProperties(Node* layer) {
    auto vertexz = _properties.find("st_vertexz");
    if (vertexz == _properties.end()) return;
    if (vertexz->second.asString() != "automatic") {
        _vertexZvalue = vertexz->second.asInt();
        return;
    }
    _useAutomaticVertexZ = true;
    const float alphaFuncValue = getProperty("st_alpha_func").asFloat();
    layer->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
    if (GLProgram* program = layer->getGLProgram()) {
        const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
        // OpenGL sets uniforms on the program in use, so this must come before the threshold is
        // written.
        program->use();
        program->setUniformLocationWith1f(location, alphaFuncValue);
    }
}

Vec2 TMXLayerRecord::offsetInPoints(const Vec2& offsetInTiles) const {
    const float s = Director::getInstance()->getContentScaleFactor();
    const Vec2 offset = tmx::layerOffset(_layerOrientation, offsetInTiles, _mapTileSize);
    // With a content scale factor of 2, an offset of 64 pixels becomes 32 points.
    return Vec2(offset.x / s, offset.y / s);
}

int TMXLayerRecord::vertexZAt(const Vec2& cell) const {
    return _useAutomaticVertexZ ? tmx::automaticVertexZ(_layerOrientation, _layerSize, cell) : _vertexZvalue;
}

}  // namespace stage

/*
 * Keeps sprite frames under their names and fills that store from property-list sheets. The file
 * loaders read a sheet, settle on its texture and hand both to addSpriteFramesWithDictionary,
 * which builds the frames and records their aliases. A set of sheet names lets the loaders skip
 * repeats, and several removals forget names in it so that a sheet can be read again. init
 * allocates that set, so it has to run before loading or removing; getInstance sees to this.
 */
#include "stage/scene/SpriteFrameCache.h"

#include "stage/foundation/math/Geometry.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"

#include <cmath>
#include <vector>

namespace stage {

SpriteFrameCache* _sharedSpriteFrameCache = nullptr;

namespace {

// Looks a key up without inserting it. The result refers into the map or to the shared
// Value::Null, so it must not outlive the map, and an absent key takes the same path as a null
// value.
const Value& entry(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it != map.end() ? it->second : Value::Null;
}

// The "frames" dictionary, or null when the sheet has none (or something else there).
const ValueMap* framesOf(const ValueMap& dictionary) {
    const Value& frames = entry(dictionary, "frames");
    return frames.getType() == Value::Type::MAP ? &frames.asValueMap() : nullptr;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (_sharedSpriteFrameCache == nullptr) {
        _sharedSpriteFrameCache = new SpriteFrameCache();
        _sharedSpriteFrameCache->init();
    }
    return _sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    // Gives up only the singleton's own reference, so an object retained elsewhere lives on. The
    // next getInstance builds a fresh, empty cache.
    if (_sharedSpriteFrameCache != nullptr) _sharedSpriteFrameCache->release();
    _sharedSpriteFrameCache = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() {
    delete _loadedFileNames;
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    // Deleting the previous set first lets init run again without leaking it; the frames and
    // aliases already held stay.
    delete _loadedFileNames;
    _loadedFileNames = new std::set<std::string>();
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFileNames != nullptr && _loadedFileNames->count(plist) > 0;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = framesOf(dictionary);
    if (frames == nullptr) return;
    // A sheet without metadata is read as format 0.
    int format = 0;
    const Value& metadata = entry(dictionary, "metadata");
    if (!metadata.isNull()) {
        if (metadata.getType() != Value::Type::MAP) return;
        format = entry(metadata.asValueMap(), "format").asInt();
    }
    if (format < 0 || format > 3) return;

    for (const auto& item : *frames) {
        const std::string& name = item.first;
        if (item.second.getType() != Value::Type::MAP) continue;
        // The first frame under a name wins. The skip comes before the alias step, so a skipped
        // entry's aliases are not recorded either.
        if (_spriteFrames.at(name) != nullptr) continue;
        const ValueMap& f = item.second.asValueMap();

        SpriteFrame* frame = nullptr;
        if (format == 0) {
            const float x = entry(f, "x").asFloat();
            const float y = entry(f, "y").asFloat();
            const float w = entry(f, "width").asFloat();
            const float h = entry(f, "height").asFloat();
            const float ox = entry(f, "offsetX").asFloat();
            const float oy = entry(f, "offsetY").asFloat();
            // A negative original size loses its sign: -64 becomes 64.
            const int ow = std::abs(entry(f, "originalWidth").asInt());
            const int oh = std::abs(entry(f, "originalHeight").asInt());
            frame = SpriteFrame::createWithTexture(texture, Rect(x, y, w, h), false, Vec2(ox, oy),
                                                   Size(static_cast<float>(ow), static_cast<float>(oh)));
        } else if (format == 1 || format == 2) {
            const Rect rect = RectFromString(entry(f, "frame").asString());
            // Format 1 ignores a "rotated" entry; only format 2 reads it.
            const bool rotated = format == 2 && entry(f, "rotated").asBool();
            const Vec2 offset = PointFromString(entry(f, "offset").asString());
            const Size sourceSize = SizeFromString(entry(f, "sourceSize").asString());
            frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
        } else {
            const Size spriteSize = SizeFromString(entry(f, "spriteSize").asString());
            const Vec2 spriteOffset = PointFromString(entry(f, "spriteOffset").asString());
            const Size spriteSourceSize = SizeFromString(entry(f, "spriteSourceSize").asString());
            const Rect textureRect = RectFromString(entry(f, "textureRect").asString());
            const bool rotated = entry(f, "textureRotated").asBool();
            const Value& aliases = entry(f, "aliases");
            if (aliases.getType() == Value::Type::VECTOR) {
                for (const Value& alias : aliases.asValueVector()) {
                    const std::string aliasName = alias.asString();
                    // The alias maps to the frame's name, not to the frame itself. A later frame
                    // claiming the same alias takes it over.
                    _spriteFramesAliases[aliasName] = Value(name);
                }
            }
            // Only the origin of textureRect is used; the width and height come from spriteSize.
            frame = SpriteFrame::createWithTexture(texture, Rect(textureRect.origin, spriteSize), rotated,
                                                   spriteOffset, spriteSourceSize);
        }
        _spriteFrames.insert(name, frame);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    FileUtils* fileUtils = FileUtils::getInstance();
    const ValueMap dictionary = fileUtils->getValueMapFromFile(fileUtils->fullPathForFilename(plist));
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // The texture is fetched before the other overload checks whether the sheet is loaded. When
    // there is no texture, the sheet is neither read nor recorded, so a later call can try again.
    if (Texture2D* texture = addImageToCurrentCache(textureFileName)) addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    FileUtils* fileUtils = FileUtils::getInstance();
    // The dictionary is read here because it may name the texture. It then goes straight to
    // addSpriteFramesWithDictionary, which spares the second read that the texture overload would
    // make.
    const ValueMap dictionary = fileUtils->getValueMapFromFile(fileUtils->fullPathForFilename(plist));

    std::string texturePath;
    const Value& metadata = entry(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) texturePath = entry(metadata.asValueMap(), "textureFileName").asString();
    if (!texturePath.empty()) {
        // The texture name in the sheet is taken relative to the sheet, not to the search paths
        // alone.
        texturePath = fileUtils->fullPathFromRelativeFile(texturePath, plist);
    } else {
        // The sheet's own name with ".png" (a name without "." just gets it appended).
        texturePath = plist;
        // Cutting at the last dot keeps earlier ones: "hero.v2.plist" gives "hero.v2.png".
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath += ".png";
    }

    // The sheet is recorded only once its texture is there, so a failed image load leaves it open
    // to another attempt.
    if (Texture2D* texture = addImageToCurrentCache(texturePath)) {
        addSpriteFramesWithDictionary(dictionary, texture);
        _loadedFileNames->insert(plist);
    }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (frame == nullptr) return;
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // Real frame names come first, so an alias equal to a frame's name is hidden while that frame
    // is held.
    if (SpriteFrame* frame = _spriteFrames.at(name)) return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string key = alias->second.asString();
    // Aliases are followed one step only, since the target is sought among the frames. An alias
    // that outlives its frame gives null.
    return key.empty() ? nullptr : _spriteFrames.at(key);
}

void SpriteFrameCache::removeSpriteFrames() {
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // Names are gathered first and erased afterwards, because erasing inside the loop would
    // disturb the iteration. A reference count of 1 is the cache's own hold.
    std::vector<std::string> unused;
    for (const auto& item : _spriteFrames)
        if (item.second->getReferenceCount() == 1) unused.push_back(item.first);
    _spriteFrames.erase(unused);
    // Frames don't record which sheet they came from, so every sheet name is forgotten. Loading a
    // sheet again then adds just its missing frames, as those still held are skipped.
    if (!unused.empty()) _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    const std::string key = alias != _spriteFramesAliases.end() ? alias->second.asString() : std::string();
    // A name found among the aliases removes the frame it points to; any other name is taken as
    // the frame's own.
    if (!key.empty()) {
        _spriteFrames.erase(key);
        _spriteFramesAliases.erase(key);
    } else {
        _spriteFrames.erase(name);
    }
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const ValueMap dictionary = fileUtils->getValueMapFromFile(fileUtils->fullPathForFilename(plist));
    // An empty dictionary removes nothing and leaves the sheet marked as loaded.
    if (dictionary.empty()) return;
    removeSpriteFramesFromDictionary(dictionary);
    // The sheet is known here, so only its own name is dropped and the other sheets stay marked as
    // loaded.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
    const ValueMap* frames = framesOf(dictionary);
    if (frames == nullptr) return;
    std::vector<std::string> keys;
    // Matching is by name alone: a frame of the same name added from elsewhere is removed too.
    for (const auto& item : *frames)
        if (_spriteFrames.at(item.first) != nullptr) keys.push_back(item.first);
    _spriteFrames.erase(keys);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> keys;
    // Textures are compared by address, so the argument is never dereferenced.
    for (const auto& item : _spriteFrames)
        if (item.second->getTexture() == texture) keys.push_back(item.first);
    _spriteFrames.erase(keys);
}

}  // namespace stage

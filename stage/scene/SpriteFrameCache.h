#pragma once

#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/scene/SpriteFrame.h"

#include <set>
#include <string>

namespace stage {

class Texture2D;

// The process-wide registry of sprite frames by name, filled from sprite sheets:
// property lists describing the frames of one texture in one of four layouts (formats 0
// to 3). Format 3 frames may carry aliases, other names that find the same frame.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    bool init();

    // Loads the sheet and its texture (named by the sheet, or the sheet's name with
    // ".png"); a sheet already loaded is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    // Adds the frames not yet in the cache. A sheet whose "frames" or "metadata" entry is
    // not a dictionary, or whose format is not 0 to 3, adds nothing; frame entries that are
    // not dictionaries are skipped.
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    // Replaces a frame already under the name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // By name, then by alias; null when unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    // Those held by the cache alone.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

protected:
    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
};

}  // namespace stage

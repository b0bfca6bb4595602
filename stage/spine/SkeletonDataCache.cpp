/*
 * Keeps loaded skeleton data and atlases in a process-wide map and counts their users. An acquire
 * builds a key from the paths, scale and file contents, then either adds a user to the entry found
 * or loads the files and stores them. A release finds the entry by its data pointer and disposes
 * of it with its last user.
 */
#include "stage/spine/SkeletonDataCache.h"

#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace spine {

namespace {

struct CacheEntry {
    SharedSkeletonData shared;
    int users = 0;
};

// Key: the paths, the scale's bits and a digest of both files' bytes.
std::map<std::string, CacheEntry>& skeletonDataEntries() {
    static std::map<std::string, CacheEntry> entries;
    return entries;
}

// Both files are read on each acquire, even on a hit; what a hit saves is parsing and building. An
// unreadable file counts as size 0.
void appendFileDigest(std::string& key, const char* path) {
    const stage::Data bytes = stage::FileUtils::getInstance()->getDataFromFile(path);
    const size_t size = bytes.isNull() ? 0 : static_cast<size_t>(bytes.getSize());
    const size_t digest =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.getBytes()), size));
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(reinterpret_cast<const char*>(&digest), sizeof digest);
}

}  // namespace

SharedSkeletonData acquireSkeletonData(const char* skeletonDataFile, const char* atlasFile, float scale) {
    std::string key = std::string(skeletonDataFile) + '\n' + atlasFile + '\n';
    // The scale is given to the reader and so shapes the loaded data; two scales cannot share an
    // entry.
    key.append(reinterpret_cast<const char*>(&scale), sizeof scale);
    appendFileDigest(key, skeletonDataFile);
    appendFileDigest(key, atlasFile);
    auto& entries = skeletonDataEntries();
    if (auto found = entries.find(key); found != entries.end()) {
        found->second.users++;
        return found->second.shared;
    }
    spAtlas* atlas = spAtlas_readAtlasFile(atlasFile);
    if (atlas == nullptr) return {};
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    json->scale = scale;
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, skeletonDataFile);
    spSkeletonJson_dispose(json);
    // Nothing is stored on failure, so a later acquire tries the files again.
    if (data == nullptr) {
        stage::log("Spine: cannot load skeleton %s", skeletonDataFile);
        spAtlas_dispose(atlas);
        return {};
    }
    CacheEntry& entry = entries[key];
    entry.shared = {atlas, data};
    entry.users = 1;
    return entry.shared;
}

// With two nodes on one entry, the first release leaves users at 1 and the second disposes of it.
// The data goes before the atlas it was read against. An unknown pointer changes nothing.
void releaseSkeletonData(spSkeletonData* data) {
    if (data == nullptr) return;
    auto& entries = skeletonDataEntries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->second.shared.data != data) continue;
        if (--it->second.users == 0) {
            spSkeletonData_dispose(it->second.shared.data);
            spAtlas_dispose(it->second.shared.atlas);
            entries.erase(it);
        }
        return;
    }
}

}  // namespace spine

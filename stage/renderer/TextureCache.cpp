/*
 * Keeps textures by file path or caller's key so that an image is decoded and uploaded once and
 * then shared. The cache owns one reference to each texture it stores. Asynchronous loads pass
 * through two queues: a worker thread takes a request, decodes the file and queues an answer, and
 * a scheduled callback uploads the image, stores the texture and calls the requester. Separate
 * mutexes guard the table, the requests and the answers, while the count of outstanding loads
 * belongs to the thread that makes requests and runs the callback.
 */
#include "stage/renderer/TextureCache.h"

#include "stage/foundation/Scheduler.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"

#include <cstdio>
#include <vector>

namespace stage {

TextureCache::TextureCache() {
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache() {
    // The worker uses the table and both queues, so it must have ended before they are torn down.
    waitForQuit();
    // Requests the worker dropped on quitting never lower the count, so the callback may still be
    // scheduled on this object.
    if (_asyncRefCount > 0) {
        if (Scheduler* scheduler = currentScheduler())
            scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
    std::lock_guard<std::mutex> lock(_texturesMutex);
    for (auto& entry : _textures)
        if (entry.second != nullptr) entry.second->release();
    _textures.clear();
    // Answers nobody will collect any more.
    for (ImageInfo* info : _responseQueue) {
        if (info->image != nullptr) info->image->release();
        delete info->asyncStruct;
        delete info;
    }
    _responseQueue.clear();
}

std::string TextureCache::getDescription() const {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    return StringUtils::format("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

// Gives the sibling path of a compressed texture: a/b.png becomes a/b.pkm. The comparison is
// exact, so .PNG or .jpeg yields an empty string, as does a path without an extension.
std::string TextureCache::changeExtendToPKM(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    const std::string extension = path.substr(dot);
    if (extension != ".png" && extension != ".jpg") return std::string();
    return path.substr(0, dot) + ".pkm";
}

// The pointer is returned without an added reference, so a caller that keeps it past the texture's
// removal must retain it. The lock is taken here, so callers must not hold _texturesMutex already.
Texture2D* TextureCache::findTexture(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    auto it = _textures.find(key);
    return it != _textures.end() ? it->second : nullptr;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullpath = fileUtils->fullPathForFilename(path);
    if (fullpath.empty()) return nullptr;
    // A texture made from the file already is the answer, without asking the file system
    // again (screens ask for the same few images many times).
    if (Texture2D* texture = findTexture(fullpath)) return texture;
    if (!fileUtils->isFileExist(fullpath)) {
        const std::string pkm = changeExtendToPKM(fullpath);
        // The second call ends the search, since a .pkm path has no further substitute. The
        // texture is stored under the .pkm path, not the one asked for.
        return pkm.empty() ? nullptr : addImage(pkm);
    }

    auto* image = new Image();
    if (!image->initWithImageFile(fullpath)) {
        image->release();
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (texture->initWithImage(image)) {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures[fullpath] = texture;  // the creation reference is the cache's
    } else {
        // An image that cannot be uploaded (too large, say) gives no texture at all.
        texture->release();
        texture = nullptr;
    }
    image->release();
    return texture;
}

// An existing texture under the key wins and the given image is then ignored. The image stays the
// caller's in either case.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (image == nullptr) return nullptr;
    if (Texture2D* texture = findTexture(key)) return texture;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures[key] = texture;
    }
    // The creation reference belongs to the cache; this second one lasts until the autorelease
    // pool drains, so the result survives a removal from the cache in the meantime.
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string fullpath = fileUtils->fullPathForFilename(path);
    if (!fileUtils->isFileExist(fullpath)) {
        const std::string pkm = changeExtendToPKM(fullpath);
        if (!pkm.empty() && fileUtils->isFileExist(pkm)) fullpath = pkm;
    }
    // A cached texture is answered at once, so the callback can run before this method returns.
    if (Texture2D* texture = findTexture(fullpath)) {
        if (callback) callback(texture);
        return;
    }

    // The thread starts with the first load that needs it. Clearing the quit flag first lets
    // loading start again after waitForQuit; otherwise the new thread would leave its loop
    // immediately.
    if (_loadingThread == nullptr) {
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            _needQuit = false;
        }
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    // The callback is scheduled only while loads are outstanding: the first one starts it and the
    // last answer stops it.
    if (_asyncRefCount == 0) {
        if (Scheduler* scheduler = currentScheduler())
            scheduler->schedule(STAGE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++_asyncRefCount;

    auto* data = new AsyncStruct(fullpath, callback);
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(data);
    }
    _sleepCondition.notify_one();
}

// Runs on the worker thread. It only decodes, leaving texture creation to addImageAsyncCallBack,
// because GL calls need the thread that has the context.
void TextureCache::loadImage() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The predicate is checked before sleeping, so a request queued before the thread got
            // here is not missed, and spurious wake-ups are ignored.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting takes precedence over requests still waiting.
            if (_needQuit) break;
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }

        bool decode = true;
        {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            if (_textures.find(request->filename) != _textures.end()) decode = false;
        }
        // An earlier answer for the same file will have its texture in the table by the time this
        // one is handled, since answers are taken in order, so decoding again would be wasted
        // work.
        if (decode) {
            std::lock_guard<std::mutex> lock(_responseMutex);
            for (ImageInfo* waiting : _responseQueue) {
                if (waiting->asyncStruct->filename == request->filename) {
                    decode = false;
                    break;
                }
            }
        }

        Image* image = nullptr;
        if (decode) {
            image = new Image();
            if (!image->initWithImageFileThreadSafe(request->filename)) {
                image->release();
                image = nullptr;
            }
        }

        // A skipped or failed decode still produces an answer, with a null image, so that the
        // requester is called and the outstanding count goes down.
        auto* info = new ImageInfo();
        info->asyncStruct = request;
        info->image = image;
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(info);
    }
    // Requests left behind are never answered.
    std::lock_guard<std::mutex> lock(_requestMutex);
    for (AsyncStruct* request : _requestQueue) delete request;
    _requestQueue.clear();
}

// Handles one answer a call, which spreads the uploads of many finished images over several calls.
void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    ImageInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue.empty()) return;
        info = _responseQueue.front();
        _responseQueue.pop_front();
    }

    AsyncStruct* request = info->asyncStruct;
    Image* image = info->image;
    // The table is asked again here because the texture may have been added since the request was
    // made. This is also how an answer without an image gets the texture of an earlier duplicate.
    Texture2D* texture = findTexture(request->filename);
    if (image != nullptr && texture == nullptr) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            {
                std::lock_guard<std::mutex> lock(_texturesMutex);
                _textures[request->filename] = texture;
            }
            texture->retain();
            texture->autorelease();
        } else {
            texture->release();
            texture = nullptr;
        }
    }

    // No mutex is held here, so the callback may use the cache itself, including starting another
    // load. It receives null when the file could not be decoded or uploaded and no texture is
    // cached. Its own request is still counted, so a load started inside it does not schedule the
    // callback a second time.
    if (request->callback) request->callback(texture);

    if (image != nullptr) image->release();
    delete request;
    delete info;

    --_asyncRefCount;
    if (_asyncRefCount == 0) {
        if (Scheduler* scheduler = currentScheduler())
            scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filename);
    std::lock_guard<std::mutex> lock(_responseMutex);
    for (ImageInfo* info : _responseQueue) {
        if (info->asyncStruct->filename == fullpath) {
            info->asyncStruct->callback = nullptr;
            return;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_responseMutex);
    for (ImageInfo* info : _responseQueue) info->asyncStruct->callback = nullptr;
}

// Blocks until the worker has finished the image it is decoding. Calling it again, or with no
// thread started, is harmless, and a later asynchronous load starts a new thread.
void TextureCache::waitForQuit() {
    {
        // The flag is changed under the mutex the worker waits with, so the change cannot fall
        // between its check and its sleep and leave the join below waiting for good.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread != nullptr) {
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
}

bool TextureCache::reloadTexture(const std::string& fileName) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullpath = fileUtils->fullPathForFilename(fileName);
    if (fullpath.empty()) return false;
    if (!fileUtils->isFileExist(fullpath)) {
        const std::string pkm = changeExtendToPKM(fullpath);
        return !pkm.empty() && reloadTexture(pkm);
    }
    Texture2D* texture = findTexture(fullpath);
    // A file not cached yet is simply loaded.
    if (texture == nullptr) return addImage(fullpath) != nullptr;

    auto* image = new Image();
    bool ok = image->initWithImageFile(fullpath);
    // The existing object is filled again instead of being replaced, so holders of the pointer see
    // the new contents.
    if (ok) ok = texture->initWithImage(image);
    image->release();
    return ok;
}

void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture2D*> textures;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        // Swapping empties the table under the lock in one step; the releases, which may destroy
        // textures, then run without it.
        textures.swap(_textures);
    }
    for (auto& entry : textures)
        if (entry.second != nullptr) entry.second->release();
}

void TextureCache::removeUnusedTextures() {
    std::vector<Texture2D*> unused;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        for (auto it = _textures.begin(); it != _textures.end();) {
            // A count of 1 means the cache is the sole owner. A texture whose autoreleased
            // reference is still pending counts as used until the pool drains.
            if (it->second != nullptr && it->second->getReferenceCount() == 1) {
                unused.push_back(it->second);
                it = _textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Texture2D* texture : unused) texture->release();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        // The table is keyed by path, so finding a texture by pointer takes a walk through the
        // entries.
        auto it = _textures.begin();
        while (it != _textures.end() && it->second != texture) ++it;
        if (it == _textures.end()) return;
        _textures.erase(it);
    }
    texture->release();
}

// The key is tried as given first, which serves textures stored under a caller's own key, and then
// as a file name resolved to its full path or to the .pkm file in its place.
void TextureCache::removeTextureForKey(const std::string& key) {
    std::string found = key;
    if (findTexture(key) == nullptr) {
        FileUtils* fileUtils = FileUtils::getInstance();
        found = fileUtils->fullPathForFilename(key);
        if (!fileUtils->isFileExist(found)) found = changeExtendToPKM(found);
    }
    Texture2D* texture = nullptr;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        auto it = _textures.find(found);
        if (it == _textures.end()) return;
        texture = it->second;
        _textures.erase(it);
    }
    if (texture != nullptr) texture->release();
}

// Searches in the same order as removeTextureForKey but never loads anything; null means the
// texture is not cached.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (Texture2D* texture = findTexture(key)) return texture;
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string fullpath = fileUtils->fullPathForFilename(key);
    if (!fileUtils->isFileExist(fullpath)) fullpath = changeExtendToPKM(fullpath);
    return findTexture(fullpath);
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string buffer;
    unsigned int count = 0;
    unsigned int totalBytes = 0;
    char line[4096];
    std::lock_guard<std::mutex> lock(_texturesMutex);
    for (const auto& entry : _textures) {
        Texture2D* texture = entry.second;
        if (texture == nullptr) continue;
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        // The size is worked out from format and dimensions: 256 x 256 at 32 bits a pixel is
        // 262144 bytes, shown as 256 KB.
        const unsigned int bytes = bpp * static_cast<unsigned int>(texture->getPixelsWide()) *
                                   static_cast<unsigned int>(texture->getPixelsHigh()) / 8;
        totalBytes += bytes;
        ++count;
        // snprintf cuts a line that would exceed the buffer, so a very long path shortens its
        // entry.
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        buffer += line;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(count), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    buffer += line;
    return buffer;
}

}  // namespace stage

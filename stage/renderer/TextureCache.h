#pragma once

#include "stage/foundation/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace stage {

class Image;
class Texture2D;

// Maps image files to textures so that each image is decoded and uploaded once. Loads
// synchronously, or asynchronously: a loader thread decodes (file reading and decoding
// only) while the main thread turns at most one decoded image a frame into a texture and
// calls the requester back. A missing ".png" or ".jpg" falls back to the same path
// ending in ".pkm". Every GL call and callback happens on the main thread.
class TextureCache : public Ref {
public:
    struct AsyncStruct {
        AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f) : filename(fn), callback(f) {}
        std::string filename;  // full path
        std::function<void(Texture2D*)> callback;
    };

    TextureCache();
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    virtual std::string getDescription() const;

    // Null for an empty path, a missing file or one that cannot be decoded or uploaded.
    // The cache keeps the texture; the caller gets no reference of its own.
    Texture2D* addImage(const std::string& path);
    // Stores under the key as given; null when the image cannot become a texture.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls back on a later frame (at once when the texture is cached); a missing or
    // undecodable file answers null.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Silences the callback of a decoded image still waiting to be made a texture.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    bool reloadTexture(const std::string& fileName);
    void removeAllTextures();
    // Those held by the cache alone.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;

    // Stops the loader thread and waits for it. The director calls it before releasing
    // the cache.
    void waitForQuit();

    std::string getCachedTextureInfo() const;

    // The ".pkm" form of a path ending in ".png" or ".jpg"; empty otherwise.
    static std::string changeExtendToPKM(const std::string& path);

    // The per-frame step of asynchronous loading (scheduled while requests are open).
    void addImageAsyncCallBack(float dt);

private:
    // Tests read how many answers wait for a frame.
    friend struct TextureCacheProbe;

    struct ImageInfo {
        AsyncStruct* asyncStruct = nullptr;
        Image* image = nullptr;
    };

    void loadImage();
    Texture2D* findTexture(const std::string& key) const;

    std::unordered_map<std::string, Texture2D*> _textures;
    mutable std::mutex _texturesMutex;

    std::thread* _loadingThread = nullptr;
    std::deque<AsyncStruct*> _requestQueue;
    std::deque<ImageInfo*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
};

}  // namespace stage

#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/RelativeData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Scheduler.h"

namespace editor {

// The shared registry of armature, animation and image-part descriptions, by name, with
// a record of what each armature file brought so that the file can be unloaded again.
//
// The armature loader thread registers while the main thread looks up, registers and
// removes, so one mutex guards every dictionary and file-record operation. Reference
// counts are not thread-safe: an object displaced by a registration made off the main
// thread is kept aside and released by the main thread (releaseRetired).
class ArmatureDataManager : public stage::Ref {
public:
    static ArmatureDataManager* getInstance();
    // The singleton when it exists, without making it.
    static ArmatureDataManager* existingInstance() { return s_sharedArmatureDataManager; }
    // Purges the data reader too, then frees the manager.
    static void destroyInstance();

    ~ArmatureDataManager() override;
    bool init();

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    // Loads the file now; the sprite sheets it names are loaded too.
    void addArmatureFileInfo(const std::string& configFilePath);
    // Loads the file now, then the given sprite sheet (recorded under no file).
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Loads the file on the loader thread; the selector gets the completion fraction.
    void addArmatureFileInfoAsync(const std::string& configFilePath, stage::Ref* target,
                                  stage::SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, stage::Ref* target,
                                  stage::SEL_SCHEDULE selector);
    // Removes every name and sprite sheet the file brought; the file can be loaded again.
    void removeArmatureFileInfo(const std::string& configFilePath);

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    void addRelativeData(const std::string& configFilePath);
    // A copy: the record may change on the loader thread.
    RelativeData getRelativeData(const std::string& configFilePath);

    bool isAutoLoadSpriteFile();

    // The dictionaries themselves: main thread only, while no background load runs.
    const stage::Map<std::string, ArmatureData*>& getArmatureDatas() const { return armatures; }
    const stage::Map<std::string, AnimationData*>& getAnimationDatas() const { return animations; }
    const stage::Map<std::string, TextureData*>& getTextureDatas() const { return textures; }

    // Releases, on the main thread, the objects that loader-thread registrations displaced.
    void releaseRetired();
    // Drops one reference now on the main thread, later (releaseRetired) on any other.
    void releaseOnMainThread(stage::Ref* object);
    // The armature with one reference for the caller, who releases it, or null. Off the
    // main thread, a private copy of its bones (names, parents, poses): the loader thread
    // reads it while the main thread may remove the original.
    ArmatureData* acquireArmatureData(const std::string& id);

private:
    ArmatureDataManager();
    template <class T>
    void addData(stage::Map<std::string, T*>& dictionary, std::vector<std::string> RelativeData::*list,
                 const std::string& id, T* data, const std::string& configFilePath);
    template <class T>
    T* getData(const stage::Map<std::string, T*>& dictionary, const std::string& id);
    template <class T>
    void removeData(stage::Map<std::string, T*>& dictionary, const std::string& id);
    bool onMainThread() const { return std::this_thread::get_id() == _mainThread; }

    std::mutex registryMutex;
    stage::Map<std::string, ArmatureData*> armatures;
    stage::Map<std::string, AnimationData*> animations;
    stage::Map<std::string, TextureData*> textures;
    bool autoLoadSheets = false;
    std::unordered_map<std::string, RelativeData> fileRecords;
    std::vector<stage::Ref*> _retired;
    std::thread::id _mainThread;

    static ArmatureDataManager* s_sharedArmatureDataManager;
};

}  // namespace editor

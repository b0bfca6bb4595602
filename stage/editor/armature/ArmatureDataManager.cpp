/*
 * Keeps armatures, animations and textures by name, plus a record, per configuration path, of the
 * names and sheets registered under it. Loading notes the path, sets the sheet flag and hands over
 * to DataReaderHelper; removal walks the record and undoes its entries. The mutex is not
 * recursive, so a method lets go of it before calling another that locks. Objects displaced off
 * the main thread wait in _retired until releaseRetired runs.
 */
#include "stage/editor/armature/ArmatureDataManager.h"

#include "stage/editor/armature/DataReaderHelper.h"
#include "stage/editor/armature/SpriteFrameCacheHelper.h"
#include "stage/scene/SpriteFrameCache.h"

namespace editor {

ArmatureDataManager* ArmatureDataManager::s_sharedArmatureDataManager = nullptr;

// The first call also fixes which thread counts as the main one, because the constructor stores
// the caller's id. It takes no lock, so that call has to come from the main thread before a loader
// can ask for the manager.
ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (s_sharedArmatureDataManager == nullptr) {
        s_sharedArmatureDataManager = new ArmatureDataManager();
        s_sharedArmatureDataManager->init();
    }
    return s_sharedArmatureDataManager;
}

void ArmatureDataManager::destroyInstance() {
    SpriteFrameCacheHelper::purge();
    // The reader first: its worker registers with the manager until it is joined.
    DataReaderHelper::purge();
    if (s_sharedArmatureDataManager != nullptr) {
        s_sharedArmatureDataManager->release();
        // Cleared so that a later getInstance builds a fresh manager instead of returning the
        // freed one.
        s_sharedArmatureDataManager = nullptr;
    }
}

ArmatureDataManager::ArmatureDataManager() : _mainThread(std::this_thread::get_id()) {}

ArmatureDataManager::~ArmatureDataManager() {
    // Last chance for the retired objects: each still carries the reference its dictionary once
    // held.
    releaseRetired();
}

bool ArmatureDataManager::init() {
    std::lock_guard<std::mutex> lock(registryMutex);
    armatures.clear();
    animations.clear();
    textures.clear();
    return true;
}

// Files data under id and notes the id in the file's record through the member pointer, so one
// body serves all three kinds. Null data leaves no record. If the loader thread registers B where
// A stands, A moves to _retired with its count unchanged and B gains one for the dictionary; on
// the main thread insert does the replacing.
template <class T>
void ArmatureDataManager::addData(stage::Map<std::string, T*>& dictionary,
                                  std::vector<std::string> RelativeData::*list, const std::string& id, T* data,
                                  const std::string& configFilePath) {
    if (data == nullptr) return;
    std::lock_guard<std::mutex> lock(registryMutex);
    (fileRecords[configFilePath].*list).push_back(id);
    auto it = dictionary.find(id);
    if (it != dictionary.end() && !onMainThread()) {
        // Retiring the object already in place would later drop the reference that the dictionary
        // still relies on.
        if (it->second == data) return;
        // The main thread may hold the displaced object: its reference moves to the
        // retired list untouched, and the main thread releases it.
        _retired.push_back(it->second);
        data->retain();
        it->second = data;
        return;
    }
    dictionary.insert(id, data);
}

// The result is borrowed, and the lock ends with the return: a caller that keeps the pointer past
// a possible removal must retain it. Unknown names give null.
template <class T>
T* ArmatureDataManager::getData(const stage::Map<std::string, T*>& dictionary, const std::string& id) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return dictionary.at(id);
}

template <class T>
void ArmatureDataManager::removeData(stage::Map<std::string, T*>& dictionary, const std::string& id) {
    std::lock_guard<std::mutex> lock(registryMutex);
    dictionary.erase(id);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    // The dictionary and the record list must be of the same kind, since removeArmatureFileInfo
    // erases the names in each list from the matching dictionary.
    addData(armatures, &RelativeData::armatures, id, armatureData, configFilePath);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) { return getData(armatures, id); }

void ArmatureDataManager::removeArmatureData(const std::string& id) { removeData(armatures, id); }

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    addData(animations, &RelativeData::animations, id, animationData, configFilePath);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) { return getData(animations, id); }

void ArmatureDataManager::removeAnimationData(const std::string& id) { removeData(animations, id); }

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    addData(textures, &RelativeData::textures, id, textureData, configFilePath);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) { return getData(textures, id); }

void ArmatureDataManager::removeTextureData(const std::string& id) { removeData(textures, id); }

// The lock is held through the whole copy, so the main thread cannot remove the original while its
// bones are being read. Both paths hand the caller exactly one reference: by retain on the main
// thread, by new elsewhere.
ArmatureData* ArmatureDataManager::acquireArmatureData(const std::string& id) {
    std::lock_guard<std::mutex> lock(registryMutex);
    ArmatureData* data = armatures.at(id);
    if (data == nullptr) return nullptr;
    if (onMainThread()) {
        data->retain();
        return data;
    }
    // Another thread gets a private copy of the bones' names, parents and poses: reference
    // counts of shared objects are the main thread's.
    auto* copy = new ArmatureData();
    copy->name = data->name;
    copy->version = data->version;
    for (const auto& entry : data->bones) {
        auto* bone = new BoneData();
        bone->BaseData::copy(entry.second);
        // Set before addBoneData, which uses the name as the key.
        bone->name = entry.second->name;
        bone->parent = entry.second->parent;
        copy->addBoneData(bone);
        // The copy's bone map now holds its own reference, so the one from new is given up.
        bone->release();
    }
    return copy;
}

void ArmatureDataManager::releaseOnMainThread(stage::Ref* object) {
    if (object == nullptr) return;
    if (onMainThread()) {
        object->release();
        return;
    }
    std::lock_guard<std::mutex> lock(registryMutex);
    _retired.push_back(object);
}

// The list is swapped out under the lock and released after it, so a destructor that calls back
// into the manager cannot deadlock.
void ArmatureDataManager::releaseRetired() {
    std::vector<stage::Ref*> retired;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        retired.swap(_retired);
    }
    for (stage::Ref* object : retired) object->release();
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath) {
    std::lock_guard<std::mutex> lock(registryMutex);
    // Indexing creates an empty record when the path is new and leaves an existing one as it is.
    fileRecords[configFilePath];
}

RelativeData ArmatureDataManager::getRelativeData(const std::string& configFilePath) {
    std::lock_guard<std::mutex> lock(registryMutex);
    // Uses find, not indexing, so that asking about an unknown path does not create a record.
    auto it = fileRecords.find(configFilePath);
    return it != fileRecords.end() ? it->second : RelativeData();
}

bool ArmatureDataManager::isAutoLoadSpriteFile() {
    std::lock_guard<std::mutex> lock(registryMutex);
    return autoLoadSheets;
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        fileRecords[configFilePath].sheetFiles.push_back(plistPath);
    }
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    addRelativeData(configFilePath);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        // Set before the load begins, so that isAutoLoadSpriteFile already answers for this call.
        // The block drops the lock first, because registrations made during the load take it
        // again.
        autoLoadSheets = true;
    }
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
    addRelativeData(configFilePath);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        autoLoadSheets = false;
    }
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    // Passes no configuration path, so the sheet is not entered in this file's record and
    // removeArmatureFileInfo(configFilePath) leaves it loaded.
    addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, stage::Ref* target,
                                                   stage::SEL_SCHEDULE selector) {
    addRelativeData(configFilePath);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        autoLoadSheets = true;
    }
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, stage::Ref* target,
                                                   stage::SEL_SCHEDULE selector) {
    addRelativeData(configFilePath);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        autoLoadSheets = false;
    }
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // Runs at once on the calling thread, without waiting for the background load to finish.
    addSpriteFrameFromFile(plistPath, imagePath);
}

// Takes the record out under the lock, then works from the local copy, since each remove call
// locks again for itself. For a path without a record the loops do nothing, but DataReaderHelper
// is still told to forget the file.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    RelativeData record;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto it = fileRecords.find(configFilePath);
        if (it != fileRecords.end()) {
            record = std::move(it->second);
            fileRecords.erase(it);
        }
    }
    for (const std::string& name : record.armatures) removeArmatureData(name);
    for (const std::string& name : record.animations) removeAnimationData(name);
    for (const std::string& name : record.textures) removeTextureData(name);
    for (const std::string& sheet : record.sheetFiles)
        stage::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    DataReaderHelper::removeConfigFile(configFilePath);
}

}  // namespace editor

#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/BoneData.h"
#include "stage/editor/armature/ContourData.h"
#include "stage/editor/armature/DisplayData.h"
#include "stage/editor/armature/FrameData.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Scheduler.h"

namespace tinyxml2 {
class XMLElement;
}

namespace editor {

class CsbLoader;
struct stExpCsbNode;

// Reads armature files (XML, JSON and packed) and registers what they describe with the
// armature data manager, now or on one loader thread whose results the main thread takes
// back one per frame.
//
// Files come from outside: every count, index and reference is checked; what cannot be
// read keeps its defaults and is logged, and nothing is registered from a damaged packed
// file.
class DataReaderHelper : public stage::Ref {
public:
    // One background request.
    struct _AsyncStruct {
        std::string filename;
        std::string content;
        int encoding = -1;  // 0 XML, 1 JSON, 2 packed; anything else reads nothing
        bool readable = false;  // the file could be read (its content may still be empty)
        std::string basePath;
        stage::Ref* target = nullptr;  // retained while pending
        stage::SEL_SCHEDULE selector = nullptr;
        bool autoLoadSheets = false;
        std::string imagePath;
        std::string plistPath;
    };

    // One parse job.
    struct _DataInfo {
        _AsyncStruct* request = nullptr;  // null for a synchronous load
        std::queue<std::string> sheetQueue;
        float contentScale = 0.0f;
        std::string filename;
        std::string basePath;
        float xmlVersion = 0.0f;
        float dataVersion = 0.0f;
    };

    enum Encoding { kEncodingXml = 0, kEncodingJson = 1, kEncodingCsb = 2 };

    static DataReaderHelper* getInstance();
    // Forgets the loaded-file list and destroys the reader (its worker and pending jobs).
    static void purge();

    ~DataReaderHelper() override;

    void addDataFromFile(const std::string& filePath);
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                              const std::string& filePath, stage::Ref* target, stage::SEL_SCHEDULE selector);
    // Forgets the last entry equal to `configFile`, so the file can be loaded again.
    static void removeConfigFile(const std::string& configFile);
    // The encoding of a path by its extension (case-sensitive), or -1.
    static int encodingOf(const std::string& filePath);

    // The worker's body and the per-frame delivery.
    void loadData();
    void addDataAsyncCallBack(float dt);

    // Requests queued or parsed but not yet delivered, and requests since both were 0.
    uint64_t getPendingCount() const { return pendingCount; }
    uint64_t getTotalCount() const { return totalCount; }

    // XML.
    static void addDataFromCache(const std::string& text, _DataInfo* info = nullptr);
    static ArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, _DataInfo* info);
    static BoneData* decodeBone(tinyxml2::XMLElement* boneXML, tinyxml2::XMLElement* parentXML, _DataInfo* info);
    static DisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, _DataInfo* info);
    static AnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, _DataInfo* info);
    static MovementData* decodeMovement(tinyxml2::XMLElement* movementXML, ArmatureData* armatureData,
                                        _DataInfo* info);
    static MovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml, tinyxml2::XMLElement* parentXml,
                                                BoneData* boneData, _DataInfo* info);
    static FrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                  BoneData* boneData, _DataInfo* info);
    static TextureData* decodeTexture(tinyxml2::XMLElement* textureXML, _DataInfo* info);
    static ContourData* decodeContour(tinyxml2::XMLElement* contourXML, _DataInfo* info);

    // JSON.
    static void addDataFromJsonCache(const std::string& fileContent, _DataInfo* info = nullptr);
    static ArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo);
    static BoneData* decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo);
    static AnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo);
    static MovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static FrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo);
    static TextureData* decodeTexture(const rapidjson::Value& json);
    static ContourData* decodeContour(const rapidjson::Value& json);
    static void decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo);

    // Packed. `fileContent` is a writable copy of the whole file of `length` bytes.
    static void addDataFromBinaryCache(const char* fileContent, size_t length, _DataInfo* dataInfo = nullptr);
    static ArmatureData* decodeArmature(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static BoneData* decodeBone(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static AnimationData* decodeAnimation(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static MovementData* decodeMovement(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static FrameData* decodeFrame(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo);
    static TextureData* decodeTexture(CsbLoader* loader, stExpCsbNode* node);
    static ContourData* decodeContour(CsbLoader* loader, stExpCsbNode* node);
    static void decodeNode(BaseData* node, CsbLoader* loader, stExpCsbNode* nodeInstance, _DataInfo* dataInfo);

    // Shared by the readers: registration under the job's file, the track steps of old
    // data versions, and the sprite sheets a file names.
    static void registerArmature(ArmatureData* data, _DataInfo* info);
    static void registerAnimation(AnimationData* data, _DataInfo* info);
    static void registerTexture(TextureData* data, _DataInfo* info);
    static void appendTrackFrame(MovementBoneData* track, FrameData* frame, bool countFrames);
    static void unwrapTrackSkews(MovementBoneData* track);
    static void closeTrack(MovementBoneData* track);
    static void addSheet(const std::string& listedName, _DataInfo* info);
    static bool sheetsWanted(_DataInfo* info);

    static std::vector<std::string> _configFileList;

private:
    DataReaderHelper() = default;
    void stopWorker();
    // The add-data lock for a job of the loader thread, null for a synchronous one.
    static std::mutex* registrationLock(_DataInfo* info);

    std::condition_variable wakeSignal;
    std::unique_ptr<std::thread> worker;
    std::mutex requestLock;
    std::mutex resultLock;
    std::mutex registryLock;
    std::mutex fileLock;
    uint64_t pendingCount = 0;  // main thread only
    uint64_t totalCount = 0;    // main thread only
    bool quitRequested = false;
    std::unique_ptr<std::queue<_AsyncStruct*>> requestQueue;
    std::unique_ptr<std::queue<_DataInfo*>> resultQueue;

    static DataReaderHelper* _dataReaderHelper;
};

}  // namespace editor

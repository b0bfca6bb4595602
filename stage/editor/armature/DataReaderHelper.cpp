/*
 * Loads armature files, either at once on the calling thread or through one worker thread, and
 * registers what they hold with the ArmatureDataManager. An asynchronous load reads the bytes on
 * the caller's thread and queues a request; the worker decodes it and queues a job; a scheduled
 * callback then loads the sprite sheets and reports progress to the target. requestLock guards the
 * requests and the quit flag, resultLock the finished jobs, and the counters are left to the
 * caller's side. A job without a request marks a synchronous load. The list of known paths keeps a
 * file from being loaded twice.
 */
#include "stage/editor/armature/DataReaderHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Director.h"

namespace editor {

namespace {

constexpr double kReaderPi = 3.141592653589793;
constexpr double kReaderTwoPi = 6.283185307179586;

// A frame count held as a float, as an int without overflow.
int trackFrameIndex(float duration) {
    // Written so that NaN fails the comparison too and gives 0. A cast of a float outside int's
    // range is undefined, so both ends are cut off first.
    if (!(duration > -2147483648.0f)) return duration != duration ? 0 : INT32_MIN;
    if (duration >= 2147483648.0f) return INT32_MAX;
    return int(duration);
}

// The slash is kept so that names can be appended: "a/b/hero.xml" gives "a/b/", and a bare
// "hero.xml" gives an empty folder.
std::string armatureFolderOf(const std::string& filePath) {
    size_t slash = filePath.find_last_of('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

// The file's bytes; `readable` tells a file that cannot be read (logged here) from an
// empty one.
std::string readArmatureFile(const std::string& filePath, int encoding, bool& readable) {
    stage::FileUtils* files = stage::FileUtils::getInstance();
    ssize_t size = 0;
    unsigned char* bytes =
        files->getFileData(files->fullPathForFilename(filePath), encoding == DataReaderHelper::kEncodingCsb ? "rb" : "r",
                           &size);
    std::string content;
    // Copied out so that the reader's buffer can be freed here and the content can travel with a
    // request.
    if (bytes != nullptr && size > 0) content.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    free(bytes);
    readable = bytes != nullptr;
    if (!readable) stage::log("editor: armature file \"%s\" cannot be read", filePath.c_str());
    return content;
}

// Reads a job's text with the reader of its encoding. A file that could not be read was
// logged already: its reader would only add that nothing parses.
void readArmatureContent(const std::string& content, int encoding, bool readable, DataReaderHelper::_DataInfo* info) {
    // An encoding outside the three goes on to the switch even when unreadable, so that its own
    // message is logged as well.
    if (!readable && encoding >= DataReaderHelper::kEncodingXml && encoding <= DataReaderHelper::kEncodingCsb) return;
    switch (encoding) {
        case DataReaderHelper::kEncodingXml:
            // Up to the first NUL, as a C text.
            DataReaderHelper::addDataFromCache(std::string(content.c_str()), info);
            break;
        case DataReaderHelper::kEncodingJson:
            DataReaderHelper::addDataFromJsonCache(std::string(content.c_str()), info);
            break;
        case DataReaderHelper::kEncodingCsb: {
            // The packed reader writes into its copy.
            std::vector<char> copy(content.begin(), content.end());
            DataReaderHelper::addDataFromBinaryCache(copy.data(), copy.size(), info);
            break;
        }
        default: stage::log("editor: \"%s\" is not an armature file", info->filename.c_str()); break;
    }
}

// Registers a decoded object under its name and the job's file, then drops the reader's
// reference (on the main thread: the object is shared from here on).
template <class T>
void registerDecoded(T* data, const std::string& filename, std::mutex* lock,
                     void (ArmatureDataManager::*add)(const std::string&, T*, const std::string&)) {
    if (data == nullptr) return;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    {
        // Holds nothing when no lock is given. The block ends before the release below, which
        // therefore runs without the lock.
        std::unique_lock<std::mutex> held;
        if (lock != nullptr) held = std::unique_lock<std::mutex>(*lock);
        (manager->*add)(data->name, data, filename);
    }
    manager->releaseOnMainThread(data);
}

}  // namespace

DataReaderHelper* DataReaderHelper::_dataReaderHelper = nullptr;
std::vector<std::string> DataReaderHelper::_configFileList;

DataReaderHelper* DataReaderHelper::getInstance() {
    if (_dataReaderHelper == nullptr) _dataReaderHelper = new DataReaderHelper();
    return _dataReaderHelper;
}

void DataReaderHelper::purge() {
    // With the list empty, every file can be loaded again.
    _configFileList.clear();
    // The instance stays known until its worker is joined: the worker registers through it.
    if (_dataReaderHelper != nullptr) _dataReaderHelper->release();
}

DataReaderHelper::~DataReaderHelper() {
    // The worker reads the shared pointer while it registers data, so it has to be joined before
    // the pointer is cleared.
    stopWorker();
    if (_dataReaderHelper == this) _dataReaderHelper = nullptr;
}

// Stops the callback first, then the thread, and only then frees the queues, which need no lock
// once the worker is joined. Targets of dropped requests are released without their selector being
// called.
void DataReaderHelper::stopWorker() {
    if (pendingCount > 0) {
        stage::Director::getInstance()->getScheduler()->unschedule(
            STAGE_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
    }
    if (worker) {
        {
            std::lock_guard<std::mutex> lock(requestLock);
            // Set under the lock: otherwise it could fall between the worker's check and its
            // sleep, and the signal would be lost.
            quitRequested = true;
        }
        wakeSignal.notify_one();
        // Waits for the job being decoded, if there is one, to finish.
        worker->join();
        worker.reset();
    }
    // Undelivered work is dropped; the targets it retained are released here.
    std::vector<_AsyncStruct*> dropped;
    if (requestQueue) {
        for (; !requestQueue->empty(); requestQueue->pop()) dropped.push_back(requestQueue->front());
        // A null queue makes the next asynchronous load start a new worker.
        requestQueue.reset();
    }
    if (resultQueue) {
        for (; !resultQueue->empty(); resultQueue->pop()) {
            // A finished job still points to its request, which is freed with the others below.
            dropped.push_back(resultQueue->front()->request);
            delete resultQueue->front();
        }
        resultQueue.reset();
    }
    for (_AsyncStruct* request : dropped) {
        if (request->target) request->target->release();
        delete request;
    }
    pendingCount = 0;
    totalCount = 0;
}

// Goes by the text after the last dot, case included: ".XML" gives -1. A dot in a folder name does
// no harm, since "pack.v2/hero" yields ".v2/hero", which matches nothing.
int DataReaderHelper::encodingOf(const std::string& filePath) {
    size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos) return -1;
    std::string extension = filePath.substr(dot);
    if (extension == ".xml") return kEncodingXml;
    if (extension == ".json" || extension == ".ExportJson") return kEncodingJson;
    if (extension == ".csb") return kEncodingCsb;
    return -1;
}

void DataReaderHelper::removeConfigFile(const std::string& configFile) {
    auto it = std::find(_configFileList.rbegin(), _configFileList.rend(), configFile);
    // A reverse iterator's base lies one place after its element, hence the step. In {a, b, a},
    // removing a erases the last entry.
    if (it != _configFileList.rend()) _configFileList.erase(std::next(it).base());
}

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) return;
    // Noted before reading, so a file that fails is not tried again until removeConfigFile or
    // purge drops it.
    _configFileList.push_back(filePath);

    int encoding = encodingOf(filePath);
    std::string content;
    bool readable = false;
    {
        std::lock_guard<std::mutex> lock(fileLock);
        content = readArmatureFile(filePath, encoding, readable);
    }
    // The info gets no request, so registration takes no lock and sheets are loaded at once.
    _DataInfo dataInfo;
    dataInfo.filename = filePath;
    dataInfo.basePath = armatureFolderOf(filePath);
    readArmatureContent(content, encoding, readable, &dataInfo);
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, stage::Ref* target,
                                            stage::SEL_SCHEDULE selector) {
    // A known path is not queued again. The selector is called straight away with the progress of
    // the whole batch: 1 when nothing is pending, or 0.75 with one of four files left.
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) {
        if (target && selector) {
            float done = (pendingCount == 0 && totalCount == 0)
                             ? 1.0f
                             : float(totalCount - pendingCount) / float(totalCount);
            (target->*selector)(done);
        }
        return;
    }
    _configFileList.push_back(filePath);

    if (!requestQueue) {
        // Both queues must exist before the thread starts, because loadData uses them without a
        // null check.
        requestQueue.reset(new std::queue<_AsyncStruct*>());
        resultQueue.reset(new std::queue<_DataInfo*>());
        quitRequested = false;
        worker.reset(new std::thread(&DataReaderHelper::loadData, this));
    }
    // The callback is scheduled only while work is pending; addDataAsyncCallBack takes it off
    // again when the count returns to zero.
    if (pendingCount == 0) {
        stage::Director::getInstance()->getScheduler()->schedule(
            STAGE_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this, 0.0f, false);
    }
    ++pendingCount;
    ++totalCount;
    // Keeps the target alive until its selector has been called, or until stopWorker drops the
    // request.
    if (target) target->retain();

    auto* request = new _AsyncStruct();
    request->filename = filePath;
    request->basePath = armatureFolderOf(filePath);
    request->target = target;
    request->selector = selector;
    // Taken now, so the worker follows the setting as it was at the time of the request and need
    // not ask the manager.
    request->autoLoadSheets = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    request->encoding = encodingOf(filePath);
    {
        std::lock_guard<std::mutex> lock(fileLock);
        // The file is read here, on the caller's thread; only the decoding is left to the worker.
        request->content = readArmatureFile(filePath, request->encoding, request->readable);
    }
    {
        std::lock_guard<std::mutex> lock(requestLock);
        requestQueue->push(request);
    }
    wakeSignal.notify_one();
}

// The worker's loop: sleep until there is a request or a quit, take one request, decode it, hand
// over the job.
void DataReaderHelper::loadData() {
    for (;;) {
        _AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(requestLock);
            wakeSignal.wait(lock, [this] { return !requestQueue->empty() || quitRequested; });
            // Quitting comes before waiting requests; those stay in the queue for stopWorker to
            // free.
            if (quitRequested) break;
            request = requestQueue->front();
            requestQueue->pop();
        }
        auto* job = new _DataInfo();
        job->request = request;
        job->filename = request->filename;
        job->basePath = request->basePath;
        // Decoding holds neither queue lock, so new requests and finished jobs can be handled
        // meanwhile.
        readArmatureContent(request->content, request->encoding, request->readable, job);
        // The text is not needed any more.
        std::string().swap(request->content);
        std::lock_guard<std::mutex> lock(resultLock);
        resultQueue->push(job);
    }
}

// Takes at most one job per call, which spreads the loading of sprite sheets over several frames.
void DataReaderHelper::addDataAsyncCallBack(float /*dt*/) {
    _DataInfo* job = nullptr;
    {
        std::lock_guard<std::mutex> lock(resultLock);
        if (resultQueue && !resultQueue->empty()) {
            job = resultQueue->front();
            resultQueue->pop();
        }
    }
    if (job == nullptr) return;

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->releaseRetired();
    _AsyncStruct* request = job->request;
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(fileLock);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, job->filename);
    }
    while (!job->sheetQueue.empty()) {
        // A reference into the queue: the name must be used before the pop below destroys it.
        const std::string& sheet = job->sheetQueue.front();
        {
            std::lock_guard<std::mutex> lock(fileLock);
            manager->addSpriteFrameFromFile(request->basePath + sheet + ".plist", request->basePath + sheet + ".png",
                                            job->filename);
        }
        job->sheetQueue.pop();
    }

    --pendingCount;
    // The selector may start new requests or destroy this reader: finish first.
    stage::Ref* target = request->target;
    stage::SEL_SCHEDULE selector = request->selector;
    // Worked out before totalCount is reset. A batch of three files reports about 0.33, 0.67 and
    // 1.
    float done = float(totalCount - pendingCount) / float(totalCount);
    delete request;
    delete job;
    if (pendingCount == 0) {
        totalCount = 0;
        stage::Director::getInstance()->getScheduler()->unschedule(
            STAGE_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
    }
    if (target && selector) (target->*selector)(done);
    // Balances the retain made when the request was queued.
    if (target) target->release();
}

std::mutex* DataReaderHelper::registrationLock(_DataInfo* info) {
    // Only the loader thread's jobs have a request.
    return info->request != nullptr && _dataReaderHelper != nullptr ? &_dataReaderHelper->registryLock : nullptr;
}

// The caller gives up its reference here, as in the two methods below, and must not use the data
// afterwards.
void DataReaderHelper::registerArmature(ArmatureData* data, _DataInfo* info) {
    registerDecoded(data, info->filename, registrationLock(info), &ArmatureDataManager::addArmatureData);
}

void DataReaderHelper::registerAnimation(AnimationData* data, _DataInfo* info) {
    registerDecoded(data, info->filename, registrationLock(info), &ArmatureDataManager::addAnimationData);
}

void DataReaderHelper::registerTexture(TextureData* data, _DataInfo* info) {
    registerDecoded(data, info->filename, registrationLock(info), &ArmatureDataManager::addTextureData);
}

// With countFrames a frame starts where the track ended so far: from a duration of 0, frames
// lasting 5 and 10 get indices 0 and 5, and the track ends at 15. Without it, the frame's index
// and the track's duration stay as they are.
void DataReaderHelper::appendTrackFrame(MovementBoneData* track, FrameData* frame, bool countFrames) {
    if (countFrames) {
        frame->frameIndex = trackFrameIndex(track->duration);
        track->duration += float(frame->duration);
    }
    track->addFrameData(frame);
}

void DataReaderHelper::unwrapTrackSkews(MovementBoneData* track) {
    // Goes from the end so that each pair is compared with the later frame already shifted; the
    // last frame never changes. The signed index lets an empty track skip the loop.
    for (ssize_t i = track->frames.size() - 1; i > 0; --i) {
        FrameData* later = track->frames.at(i);
        FrameData* earlier = track->frames.at(i - 1);
        float difSkewX = later->skewX - earlier->skewX;
        float difSkewY = later->skewY - earlier->skewY;
        if (difSkewX < -kReaderPi || difSkewX > kReaderPi) {
            earlier->skewX = float(difSkewX < 0 ? earlier->skewX - kReaderTwoPi : earlier->skewX + kReaderTwoPi);
        }
        if (difSkewY < -kReaderPi || difSkewY > kReaderPi) {
            earlier->skewY = float(difSkewY < 0 ? earlier->skewY - kReaderTwoPi : earlier->skewY + kReaderTwoPi);
        }
    }
}

// Ends the track with a copy of its last frame placed at the track's full duration, so the last
// pose has an end point. With a duration of 15 the copy gets index 15. A track without frames is
// left empty.
void DataReaderHelper::closeTrack(MovementBoneData* track) {
    if (track->frames.empty()) return;
    auto* frameData = new FrameData();
    frameData->copy(track->frames.back());
    frameData->frameIndex = trackFrameIndex(track->duration);
    track->addFrameData(frameData);
    frameData->release();
}

bool DataReaderHelper::sheetsWanted(_DataInfo* info) {
    // A worker's job uses the setting stored in its request; a synchronous load asks the manager
    // directly.
    if (info->request != nullptr) return info->request->autoLoadSheets;
    return ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

// Cuts the extension off and uses the rest for both files: "hero0.png" leads to "hero0.plist" and
// "hero0.png" in the armature file's folder.
void DataReaderHelper::addSheet(const std::string& listedName, _DataInfo* info) {
    size_t dot = listedName.find_last_of('.');
    // A name without an extension is used whole.
    std::string name = dot == std::string::npos ? listedName : listedName.substr(0, dot);
    if (info->request != nullptr) {
        // On the worker the name is only noted; addDataAsyncCallBack loads the sheet later, under
        // fileLock.
        info->sheetQueue.push(name);
    } else {
        ArmatureDataManager::getInstance()->addSpriteFrameFromFile(info->basePath + name + ".plist",
                                                                   info->basePath + name + ".png", info->filename);
    }
}

}  // namespace editor

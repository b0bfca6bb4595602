#include "stage/extension/AssetsManager.h"
#include "stage/extension/FolderEntry.h"
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "stage/extension/UpdateLock.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/CurlLibrary.h"
#include "stage/platform/linux/TransferWorkers.h"
#include "stage/platform/linux/UserDefaultStore.h"
#include "stage/scene/Director.h"

#include <ioapi.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace stage::extension {

namespace {

constexpr size_t kUpdateBufferSize = 8192;
constexpr size_t kMaxEntryNameLength = 512;
constexpr long kLowSpeedLimit = 1L;
constexpr long kLowSpeedTime = 5L;
// The one package file name of earlier releases: a package kept under it is downloaded again.
constexpr const char* kFormerPackageFileName = "stage-update-temp-package.zip";

class DelegateWithFunctions : public AssetsManagerDelegateProtocol {
public:
    DelegateWithFunctions(const AssetsManager::ErrorCallback& error, const AssetsManager::ProgressCallback& progress,
                          const AssetsManager::SuccessCallback& success)
        : _error(error), _progress(progress), _success(success) {}
    void onError(AssetsManager::ErrorCode code) override {
        if (_error) _error(static_cast<int>(code));
    }
    void onProgress(int percent) override {
        if (_progress) _progress(percent);
    }
    void onSuccess() override {
        if (_success) _success();
    }

private:
    AssetsManager::ErrorCallback _error;
    AssetsManager::ProgressCallback _progress;
    AssetsManager::SuccessCallback _success;
};

std::string keyWithUrlHash(const char* prefix, const std::string& url) {
    char buffer[256];
    snprintf(buffer, sizeof buffer, "%s%zd", prefix, static_cast<ssize_t>(std::hash<std::string>()(url)));
    return buffer;
}

// The version body, up to the limit: a longer one stops the transfer.
struct VersionSink {
    std::string* version;
    size_t limit;
    bool tooLarge;
};

size_t appendVersion(void* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* sink = static_cast<VersionSink*>(userdata);
    const size_t length = size * nmemb;
    if (length > sink->limit - std::min(sink->limit, sink->version->size())) {
        sink->tooLarge = true;
        return 0;  // a short count ends the transfer with an error
    }
    sink->version->append(static_cast<char*>(ptr), length);
    return length;
}

// The package file and the system's reason for the first write that failed (a full disk).
struct PackageSink {
    FILE* file;
    int error;
};

size_t writePackage(void* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* sink = static_cast<PackageSink*>(userdata);
    const size_t written = fwrite(ptr, size, nmemb, sink->file);
    if (written != nmemb && sink->error == 0) sink->error = errno;
    return written;
}

bool isSuccessStatus(CURL* curl) {
    long code = 0;
    return curl::api().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code >= 200 && code <= 299;
}

// The name with empty and "." segments dropped: the file it writes, relative to the
// storage folder.
std::string normalisedEntryName(const char* name) {
    std::string normalised;
    const char* segment = name;
    for (;;) {
        const char* slash = strchr(segment, '/');
        const size_t length = slash ? size_t(slash - segment) : strlen(segment);
        if (length > 0 && !(length == 1 && segment[0] == '.')) {
            if (!normalised.empty()) normalised.push_back('/');
            normalised.append(segment, length);
        }
        if (!slash) break;
        segment = slash + 1;
    }
    return normalised;
}

// Entry names that would leave the storage folder, be cut short, make a link, overwrite
// the package being unpacked or write into the staging folder.
bool isSafeEntry(const char* name, const unz_file_info& info) {
    if (info.size_filename == 0 || info.size_filename >= kMaxEntryNameLength) return false;
    if (strlen(name) != info.size_filename) return false;  // an embedded NUL
    if (name[0] == '/' || strchr(name, '\\')) return false;
    const unsigned long mode = (info.external_fa >> 16) & 0170000;
    if (mode == 0120000) return false;  // a symbolic link
    const char* segment = name;
    for (;;) {
        const char* slash = strchr(segment, '/');
        const size_t length = slash ? size_t(slash - segment) : strlen(segment);
        if (length == 2 && segment[0] == '.' && segment[1] == '.') return false;
        if (!slash) break;
        segment = slash + 1;
    }
    return !UpdateJournal::namesUpdaterFile(normalisedEntryName(name));
}

bool readEntryName(unzFile zip, unz_file_info* info, char (&name)[kMaxEntryNameLength]) {
    name[0] = '\0';
    if (unzGetCurrentFileInfo(zip, info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    name[sizeof name - 1] = '\0';
    return true;
}

// Every entry's name and the sizes they declare are checked before anything is written, so
// a refused archive leaves the storage folder as it was.
bool checkEntries(unzFile zip, const unz_global_info& global, uint64_t maxUnpackedSize) {
    if (global.number_entry == 0 || unzGoToFirstFile(zip) != UNZ_OK) return false;
    uint64_t declared = 0;
    for (uLong i = 0; i < global.number_entry; ++i) {
        unz_file_info info;
        char name[kMaxEntryNameLength];
        if (!readEntryName(zip, &info, name)) return false;
        if (!isSafeEntry(name, info)) {
            log("AssetsManager: refused archive entry \"%s\"", name);
            return false;
        }
        // declared never passes the limit, so the difference cannot wrap.
        if (uint64_t(info.uncompressed_size) > maxUnpackedSize - declared) {
            log("AssetsManager: refused package: its entries unpack to more than %llu bytes",
                static_cast<unsigned long long>(maxUnpackedSize));
            return false;
        }
        declared += info.uncompressed_size;
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK) return false;
    }
    return unzGoToFirstFile(zip) == UNZ_OK;
}

// Unpacks the current entry to `out`, which it closes. `budget` is what the package may
// still write; an entry that passes it fails, and so does one whose bytes are not the
// count and checksum it declares. `reason` gets the cause of a failure that has no line
// of its own: the system's, when writing the file failed.
bool extractEntry(unzFile zip, FILE* out, const char* name, const unz_file_info& info, uint64_t& budget,
                  std::string& reason) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        reason = "its data does not open";
        fclose(out);
        return false;
    }
    std::vector<char> buffer(kUpdateBufferSize);
    uint64_t written = 0;
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            reason = read == UNZ_ERRNO ? std::strerror(errno) : "its data is damaged";
            ok = false;
            break;
        }
        if (read == 0) break;
        if (uint64_t(read) > budget) {
            log("AssetsManager: \"%s\" unpacks past the package's size limit", name);
            ok = false;
            break;
        }
        budget -= uint64_t(read);
        written += uint64_t(read);
        if (fwrite(buffer.data(), 1, size_t(read), out) != size_t(read)) {
            reason = std::strerror(errno);
            ok = false;
            break;
        }
    }
    // The journal that names it is written after it: it must be on the disk first. A full
    // disk may show only here, when the buffered bytes or the delayed blocks are written.
    if ((fflush(out) != 0 || fsync(fileno(out)) != 0) && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    if (fclose(out) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    // The reader stops at the declared size; a stream that ends before it is short.
    if (ok && written != uint64_t(info.uncompressed_size)) {
        log("AssetsManager: \"%s\" holds %llu bytes, not the %llu it declares", name,
            static_cast<unsigned long long>(written), static_cast<unsigned long long>(info.uncompressed_size));
        ok = false;
    }
    // Reports a checksum mismatch: a damaged entry, or one holding more than it declares.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        if (ok) log("AssetsManager: \"%s\" does not match its checksum", name);
        ok = false;
    }
    return ok;
}

// The regular file `name` of the storage folder, as FolderEntry::openFile opens it; -1 with
// errno set when it does not open.
int openStorageFile(const std::string& storagePath, const std::string& name, int flags, mode_t mode = 0) {
    const int folderFd = open(storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return -1;
    const int fd = FolderEntry::openFile(folderFd, name.c_str(), flags, mode);
    const int error = errno;
    close(folderFd);
    errno = error;
    return fd;
}

// The package file's descriptor, for minizip to read it through: the archive owns it once
// opened. Only the open function reads the stream the archive is handed (the others are
// the stdio ones), so it need not outlive openPackage().
struct PackageStream {
    int fd;
};

voidpf openPackageStream(voidpf opaque, const void*, int) {
    auto* stream = static_cast<PackageStream*>(opaque);
    FILE* file = stream->fd >= 0 ? fdopen(stream->fd, "rb") : nullptr;
    if (file) stream->fd = -1;
    return file;
}

// The package file `name` of the storage folder as an archive, opened only when it is a
// regular file: anything else there (a FIFO, whose open would hold the worker and with it
// the folder's lock for ever) is removed unopened. Null when there is none or it is no
// archive.
unzFile openPackage(const std::string& storagePath, const std::string& name) {
    PackageStream stream{openStorageFile(storagePath, name, O_RDONLY)};
    if (stream.fd < 0) return nullptr;
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openPackageStream;
    functions.opaque = &stream;
    const std::string path = storagePath + name;
    unzFile zip = unzOpen2_64(path.c_str(), &functions);
    if (stream.fd >= 0) close(stream.fd);
    return zip;
}

bool archiveOpens(const std::string& storagePath, const std::string& name) {
    unzFile zip = openPackage(storagePath, name);
    if (!zip) return false;
    unz_global_info global;
    const bool ok = unzGetGlobalInfo(zip, &global) == UNZ_OK;
    unzClose(zip);
    return ok;
}

}  // namespace

// The download's progress function, a friend so that it can post through the updater.
// Percent = downloaded / total x 100, 0 while the total is unknown. Each download counts
// from 0 on its own (an earlier download's last percent says nothing of this one) and
// posts each percent it reaches above the last it posted, with that value.
struct AssetsManagerWorker {
    static int progress(void* ptr, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* manager = static_cast<AssetsManager*>(ptr);
        // Only a transfer the server answers with success reports progress: an error page
        // (a missing package) reports none before its error.
        if (!isSuccessStatus(manager->_curl)) return 0;
        const int percent = total > 0 ? int(double(now) / double(total) * 100) : 0;
        postProgress(manager, percent);
        return 0;
    }
    static void postProgress(AssetsManager* manager, int percent) {
        if (percent <= manager->_lastPercent) return;
        manager->_lastPercent = percent;
        manager->post([manager, percent] {
            if (manager->_delegate) manager->_delegate->onProgress(percent);
        });
    }
};

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _packageUrl(packageUrl ? packageUrl : ""), _versionFileUrl(versionFileUrl ? versionFileUrl : "") {
    setStoragePath(storagePath);
}

AssetsManager::~AssetsManager() {
    if (_curl) curl::api().easy_cleanup(_curl);
    if (_shouldDeleteDelegateWhenExit) delete _ownedDelegate;
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     const ErrorCallback& errorCallback, const ProgressCallback& progressCallback,
                                     const SuccessCallback& successCallback) {
    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    manager->setDelegate(new DelegateWithFunctions(errorCallback, progressCallback, successCallback));
    manager->_shouldDeleteDelegateWhenExit = true;
    manager->_ownedDelegate = manager->_delegate;
    manager->autorelease();
    return manager;
}

void AssetsManager::setStoragePath(const char* path) {
    _storagePath = path ? path : "";
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath.push_back('/');
    recoverStorageFolder(_storagePath);
}

namespace {

// True once the codes are on the disk: only then may the journal that records them go.
bool storeVersionCodes(const std::string& versionKey, const std::string& downloadedKey, const std::string& version) {
    UserDefault::getInstance()->setStringForKey(versionKey.c_str(), version);
    UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), "");
    return UserDefault::getInstance()->store()->synchronize();
}

}  // namespace

void AssetsManager::recoverStorageFolder(const std::string& storagePath) {
    if (storagePath.empty()) return;
    // A folder without a lock file was never updated; a held lock is a running update's.
    UpdateLock lock;
    if (lock.lock(storagePath, false, false) == UpdateLock::Result::LOCKED)
        PackageInstall::recover(storagePath, storeVersionCodes);
}

std::string AssetsManager::packageFileName(const std::string& packageUrl) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "stage-update-temp-package-%016zx.zip", std::hash<std::string>()(packageUrl));
    return buffer;
}

std::string AssetsManager::versionCodeKey(const std::string& packageUrl) {
    return keyWithUrlHash(UpdateJournal::versionKeyPrefix(), packageUrl);
}

std::string AssetsManager::downloadedVersionCodeKey(const std::string& packageUrl) {
    return keyWithUrlHash(UpdateJournal::downloadedKeyPrefix(), packageUrl);
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(versionCodeKey(_packageUrl).c_str());
}

void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->setStringForKey(versionCodeKey(_packageUrl).c_str(), "");
}

// From the worker nothing is posted once the end of the game has come: the scheduler goes
// with the director (a worker left running past the end gets here later).
void AssetsManager::post(const std::function<void()>& function) {
    TransferWorkers::handOver([this, &function] {
        Scheduler* scheduler = _scheduler ? _scheduler : Director::getInstance()->getScheduler();
        scheduler->performFunctionInMainThread(function);
    });
}

// For the check's events, posted on the main thread: the posted function holds its own
// reference, since a script may call checkUpdate() on an updater that the frame's pool
// frees before the next frame runs the function.
void AssetsManager::postHolding(const std::function<void()>& function) {
    retain();
    post([this, function] {
        function();
        release();
    });
}

// The last posted function of an update ends it: the updater is free for the next update
// (its delegate may start one) and the reference update() took is given back. The worker
// touches nothing of the updater once it has posted that function, which may free it.
void AssetsManager::postError(ErrorCode code, bool last) {
    post([this, code, last] {
        if (last) _isDownloading = false;
        if (_delegate) _delegate->onError(code);
        if (last) release();
    });
}

void AssetsManager::setSearchPath() {
    std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    searchPaths.insert(searchPaths.begin(), _storagePath);
    FileUtils::getInstance()->setSearchPaths(searchPaths);
}

unsigned int AssetsManager::getCheckTimeLimit() const {
    return (_connectionTimeout ? _connectionTimeout : kCheckConnectAllowance) + _versionTransferTimeLimit;
}

bool AssetsManager::checkUpdate() {
    if (_versionFileUrl.empty()) return false;
    TransferWorkers::startLibraries();  // on the caller's thread, before the download's worker
    if (_curl) curl::api().easy_cleanup(_curl);
    _curl = curl::api().easy_init();
    if (!_curl) {
        log("AssetsManager: cannot make a transfer handle");
        return false;
    }
    _version.clear();
    curl::api().easy_setopt(_curl, CURLOPT_URL, _versionFileUrl.c_str());
    curl::api().easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::api().easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    VersionSink sink{&_version, _maxVersionFileSize, false};
    curl::api().easy_setopt(_curl, CURLOPT_WRITEFUNCTION, appendVersion);
    curl::api().easy_setopt(_curl, CURLOPT_WRITEDATA, &sink);
    // A declared length over the limit is refused before the body comes.
    curl::api().easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(_maxVersionFileSize));
    if (_connectionTimeout) curl::api().easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, long(_connectionTimeout));
    // A server that drips the body faster than the low-speed limit would hold the caller
    // for ever.
    curl::api().easy_setopt(_curl, CURLOPT_TIMEOUT, long(getCheckTimeLimit()));
    curl::api().easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl::api().easy_setopt(_curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl::api().easy_setopt(_curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    const CURLcode result = curl::api().easy_perform(_curl);
    // An error page is no version.
    if (result != CURLE_OK || !isSuccessStatus(_curl)) {
        if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            log("AssetsManager: cannot fetch the version file: it is larger than %zu bytes", _maxVersionFileSize);
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            log("AssetsManager: cannot fetch the version file: %s (the check's limit is %u s)",
                curl::api().easy_strerror(result), getCheckTimeLimit());
        } else {
            log("AssetsManager: cannot fetch the version file: %s",
                result != CURLE_OK ? curl::api().easy_strerror(result) : "error status");
        }
        _version.clear();
        postHolding([this] {
            if (_delegate) _delegate->onError(ErrorCode::NETWORK);
        });
        curl::api().easy_cleanup(_curl);
        _curl = nullptr;
        return false;
    }
    const std::string recorded = UserDefault::getInstance()->getStringForKey(versionCodeKey(_packageUrl).c_str());
    if (recorded == _version) {
        postHolding([this] {
            if (_delegate) _delegate->onError(ErrorCode::NO_NEW_VERSION);
            setSearchPath();
        });
        return false;
    }
    return true;
}

void AssetsManager::update() {
    if (_isDownloading.exchange(true)) return;
    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos) {
        _isDownloading = false;
        return;
    }
    // The posted functions of a failed check run on the main thread; keep the updater
    // alive for them too.
    _scheduler = Director::getInstance()->getScheduler();
    retain();
    const bool newVersion = checkUpdate();
    post([this] { release(); });  // after the check's own events
    if (!newVersion) {
        _isDownloading = false;
        return;
    }
    _downloadedVersion =
        UserDefault::getInstance()->getStringForKey(downloadedVersionCodeKey(_packageUrl).c_str(), "");
    // The worker and its posted functions use this updater (and the delegate it owns):
    // the reference is given back by the last posted function.
    retain();
    // Waited for at the end of the game, which aborts its download.
    TransferWorkers::start([this] { downloadAndUncompress(); });
}

// Takes the storage folder's lock for the whole update; another update of the folder (this
// process's or another's) is waited for.
bool AssetsManager::lockStorageFolder(UpdateLock& lock) {
    UpdateLock::Result result = lock.lock(_storagePath, true, false);
    if (result == UpdateLock::Result::BUSY) {
        log("AssetsManager: another update of the storage folder %s runs; this one waits for it", _storagePath.c_str());
        PackageInstall::step("wait for the storage folder");
        result = lock.lock(_storagePath, true, true);
    }
    if (result == UpdateLock::Result::LOCKED) return true;
    postError(ErrorCode::CREATE_FILE, true);
    return false;
}

void AssetsManager::downloadAndUncompress() {
    // Handed to the last posted function: the folder is the next update's only once the
    // version is stored.
    auto lock = std::make_shared<UpdateLock>();
    if (!lockStorageFolder(*lock)) return;
    // What an update cut short left is settled first; a version to store is stored on the
    // main thread.
    const bool settled = PackageInstall::recover(_storagePath, [this](const std::string& versionKey,
                                                                       const std::string& downloadedKey,
                                                                       const std::string& version) {
        auto stored = std::make_shared<std::promise<bool>>();
        std::future<bool> done = stored->get_future();
        post([stored, versionKey, downloadedKey, version] {
            stored->set_value(storeVersionCodes(versionKey, downloadedKey, version));
        });
        try {
            return done.get();
        } catch (const std::future_error&) {
            return false;  // the main thread's queue went without running it
        }
    });
    if (!settled) {
        postError(ErrorCode::CREATE_FILE, true);
        return;
    }
    std::remove((_storagePath + kFormerPackageFileName).c_str());
    const std::string packagePath = getPackagePath();
    const std::string packageName = packageFileName(_packageUrl);
    // A package recorded as downloaded that is gone or damaged since is downloaded again.
    if (_downloadedVersion != _version || !archiveOpens(_storagePath, packageName)) {
        if (!downloadPackage()) return;
        // Only an archive that opens counts as downloaded: an unzip failure of a damaged
        // transfer must download again next time, and the file is removed.
        if (!archiveOpens(_storagePath, packageName)) {
            log("AssetsManager: the downloaded package is no zip archive");
            std::remove(packagePath.c_str());
            postError(ErrorCode::UNCOMPRESS, true);
            return;
        }
        post([this] {
            UserDefault::getInstance()->setStringForKey(downloadedVersionCodeKey(_packageUrl).c_str(), _version);
            UserDefault::getInstance()->flush();
        });
    }
    if (!unpack()) {
        postError(ErrorCode::UNCOMPRESS, true);
        return;
    }
    // The journal, done, stays until the version is stored: an end before that stores it
    // at the next start.
    std::remove(packagePath.c_str());
    post([this, lock] {
        PackageInstall::step("store the version");
        const bool stored = storeVersionCodes(versionCodeKey(_packageUrl), downloadedVersionCodeKey(_packageUrl), _version);
        PackageInstall::step("remove the journal");
        // A version not on the disk is stored from the journal by the next updater.
        if (stored) PackageInstall::finish(_storagePath);
        lock->unlock();
        setSearchPath();
        _isDownloading = false;
        if (_delegate) _delegate->onSuccess();
        release();
    });
}

namespace {

// The package file, never opened through a link nor when it is anything but a regular
// file: a link, a FIFO or a folder in its place is removed. Null with errno set when it
// cannot be made.
FILE* createPackageFile(const std::string& storagePath, const std::string& name) {
    const int fd = openStorageFile(storagePath, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

bool AssetsManager::downloadPackage() {
    const std::string packagePath = getPackagePath();
    FILE* file = createPackageFile(_storagePath, packageFileName(_packageUrl));
    if (!file) {
        log("AssetsManager: cannot create the package file %s: %s", packagePath.c_str(), std::strerror(errno));
        postError(ErrorCode::CREATE_FILE, true);
        return false;
    }
    curl::api().easy_setopt(_curl, CURLOPT_URL, _packageUrl.c_str());
    // The check's time and size limits are not the package's: it goes to a file, on the
    // worker.
    curl::api().easy_setopt(_curl, CURLOPT_TIMEOUT, 0L);
    curl::api().easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    PackageSink sink{file, 0};
    _lastPercent = 0;
    curl::api().easy_setopt(_curl, CURLOPT_WRITEFUNCTION, writePackage);
    curl::api().easy_setopt(_curl, CURLOPT_WRITEDATA, &sink);
    curl::api().easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
    curl::api().easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &AssetsManagerWorker::progress);
    curl::api().easy_setopt(_curl, CURLOPT_XFERINFODATA, this);
    curl::api().easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl::api().easy_setopt(_curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl::api().easy_setopt(_curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    const CURLcode result = TransferWorkers::perform(_curl);
    const bool ok = result == CURLE_OK && isSuccessStatus(_curl);
    curl::api().easy_cleanup(_curl);
    _curl = nullptr;
    // The last buffered bytes are written here: a disk that fills up may fail only this.
    const bool closed = fclose(file) == 0;
    if (!closed && sink.error == 0) sink.error = errno;
    if (!ok || !closed) {
        log("AssetsManager: cannot download the package: %s",
            sink.error != 0           ? std::strerror(sink.error)
            : result != CURLE_OK      ? curl::api().easy_strerror(result)
                                      : "error status");
        // What came of it is no package; it would only take room.
        std::remove(packagePath.c_str());
        postError(ErrorCode::NETWORK, true);
        return false;
    }
    // The transfer may end between two calls of the progress function (a small package
    // can come whole in its first): a download that succeeds always says 100.
    AssetsManagerWorker::postProgress(this, 100);
    return true;
}

bool AssetsManager::uncompress() {
    if (!unpack()) return false;
    PackageInstall::finish(_storagePath);
    return true;
}

bool AssetsManager::unpack() {
    unzFile zip = openPackage(_storagePath, packageFileName(_packageUrl));
    if (!zip) {
        log("AssetsManager: cannot open the package %s", getPackagePath().c_str());
        return false;
    }
    unz_global_info global;
    bool ok = unzGetGlobalInfo(zip, &global) == UNZ_OK && checkEntries(zip, global, _maxUnpackedSize);
    // Every entry is unpacked and checked aside first; only a package whose every entry
    // checks out replaces anything, all of it or nothing.
    PackageInstall install(_storagePath);
    install.setVersionRecord(versionCodeKey(_packageUrl), downloadedVersionCodeKey(_packageUrl), _version);
    ok = ok && install.open();
    uint64_t budget = _maxUnpackedSize;
    std::string reason;
    for (uLong i = 0; ok && i < global.number_entry; ++i) {
        unz_file_info info;
        char name[kMaxEntryNameLength];
        ok = readEntryName(zip, &info, name);
        if (ok) {
            const std::string target = normalisedEntryName(name);
            if (name[strlen(name) - 1] == '/') {
                install.addFolder(target);
            } else {
                FILE* staged = install.createStaged(i);
                if (!staged) reason = std::strerror(errno);
                ok = staged && extractEntry(zip, staged, name, info, budget, reason);
                if (ok) install.addFile(target, i);
            }
        } else {
            reason = "its header does not read";
        }
        if (!ok) {
            // The size and checksum lines already said why; the others say it here.
            if (reason.empty()) log("AssetsManager: cannot unpack \"%s\"", name);
            else log("AssetsManager: cannot unpack \"%s\": %s", name, reason.c_str());
        }
        if (ok && i + 1 < global.number_entry) ok = unzGoToNextFile(zip) == UNZ_OK;
    }
    unzClose(zip);
    return ok && install.install();
}

}  // namespace stage::extension

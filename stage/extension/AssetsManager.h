#pragma once

#include "stage/scene/Node.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef void CURL;

namespace stage {
class Scheduler;
}

namespace stage::extension {

class AssetsManagerDelegateProtocol;
class UpdateLock;

// Updates the game's resources from a server: fetches a small version file, and when its
// body differs from the stored version code downloads one zip package, unpacks it into the
// storage folder and puts that folder first among the search paths. Every event, user
// default change and search-path change happens on the main thread.
class AssetsManager : public stage::Node {
public:
    enum class ErrorCode : int32_t { CREATE_FILE = 0, NETWORK = 1, NO_NEW_VERSION = 2, UNCOMPRESS = 3 };

    using ErrorCallback = std::function<void(int)>;
    using ProgressCallback = std::function<void(int)>;
    using SuccessCallback = std::function<void()>;

    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    // Autoreleased; its delegate calls the three functions (empty ones are skipped) and is
    // owned by the updater.
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 const ErrorCallback& errorCallback, const ProgressCallback& progressCallback,
                                 const SuccessCallback& successCallback);

    // Blocks the caller while the version file is fetched; true when it differs from the
    // installed version.
    virtual bool checkUpdate();
    // Checks, then downloads and unpacks on a worker. Silent when an update runs already or
    // a URL is missing or the package URL has no ".zip". A failed transfer, or a download
    // that is no zip archive, removes the package file. A package that opens but does not
    // unpack stays, recorded as downloaded, and the next update of the same version unpacks
    // it again without a download (a newer version replaces it). The worker holds the
    // storage folder's lock (UpdateLock) from the download to the storing of the version,
    // waiting while another update of the folder holds it.
    virtual void update();

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* url) { _packageUrl = url ? url : ""; }
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* url) { _versionFileUrl = url ? url : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* path);
    // Seconds; 0 keeps libcurl's default.
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    // The check blocks the caller, so it has a time limit of its own: the connection
    // time-out (kCheckConnectAllowance when that is 0) plus the version file's transfer
    // limit (kVersionTransferTimeLimit seconds unless set). A check that runs out fails
    // with a network error.
    static constexpr unsigned int kVersionTransferTimeLimit = 15;
    static constexpr unsigned int kCheckConnectAllowance = 30;
    void setVersionTransferTimeLimit(unsigned int seconds) { _versionTransferTimeLimit = seconds; }
    unsigned int getVersionTransferTimeLimit() const { return _versionTransferTimeLimit; }
    // Seconds the whole check may take with the current connection time-out.
    unsigned int getCheckTimeLimit() const;

    // A version file is a short code: a longer body is a network error and is not stored.
    static constexpr size_t kDefaultMaxVersionFileSize = 64 * 1024;
    void setMaxVersionFileSize(size_t bytes) { _maxVersionFileSize = bytes; }
    size_t getMaxVersionFileSize() const { return _maxVersionFileSize; }

    // Most bytes a package may unpack to, by the sizes its entries declare and by what is
    // written; a larger package fails to unzip, before anything is written when its
    // entries declare it.
    static constexpr uint64_t kDefaultMaxUnpackedSize = uint64_t(4) << 30;
    void setMaxUnpackedSize(uint64_t bytes) { _maxUnpackedSize = bytes; }
    uint64_t getMaxUnpackedSize() const { return _maxUnpackedSize; }

    std::string getVersion();
    void deleteVersion();

    void setDelegate(AssetsManagerDelegateProtocol* delegate) { _delegate = delegate; }
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

    // The user-default keys for a package URL.
    static std::string versionCodeKey(const std::string& packageUrl);
    static std::string downloadedVersionCodeKey(const std::string& packageUrl);

    // Unpacks the package file into the storage folder, all of it or nothing. Refuses the
    // whole archive, writing nothing, when any entry is unsafe (one that leaves the folder,
    // makes a link, goes through a link, or names a file of the updater's own: a package
    // file, the staging folder, the lock or the journal) or the entries declare more than
    // the unpacked-size limit. Every entry is unpacked aside first and must hold the byte
    // count and checksum it declares; only then do the entries replace the files of their
    // names, under a journal (PackageInstall). A package that fails leaves the storage
    // folder as it was (the package file aside: it stays for the next update, see update()).
    // Stores no version: the journal goes at its end. The caller holds the folder's lock.
    bool uncompress();
    // The package file's name in the storage folder, one per package URL, so that updaters
    // of several packages can share a storage folder. Anything but a regular file of that
    // name (a link, a FIFO, a folder) is removed, never opened, and the update goes on.
    static std::string packageFileName(const std::string& packageUrl);
    std::string getPackagePath() const { return _storagePath + packageFileName(_packageUrl); }

    // Settles what an update cut short (a crash, a kill, the program's end) left in the
    // storage folder: the updater's constructor and setStoragePath() call it, so the first
    // updater made for a folder leaves it wholly the old version or wholly the new, with
    // the stored version code to match, before the game reads it. Does nothing while
    // another update of the folder runs (which settles the folder itself).
    static void recoverStorageFolder(const std::string& storagePath);

private:
    friend struct AssetsManagerWorker;
    void downloadAndUncompress();
    // uncompress() leaving the journal, marked done, for the version to be stored.
    bool unpack();
    bool downloadPackage();
    void post(const std::function<void()>& function);
    void postHolding(const std::function<void()>& function);
    void postError(ErrorCode code, bool last);
    void setSearchPath();
    bool lockStorageFolder(UpdateLock& lock);

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    CURL* _curl = nullptr;
    unsigned int _connectionTimeout = 0;
    unsigned int _versionTransferTimeLimit = kVersionTransferTimeLimit;
    size_t _maxVersionFileSize = kDefaultMaxVersionFileSize;
    uint64_t _maxUnpackedSize = kDefaultMaxUnpackedSize;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    std::atomic<bool> _isDownloading{false};
    bool _shouldDeleteDelegateWhenExit = false;
    // The delegate create made, owned until the updater goes even when another replaces it.
    AssetsManagerDelegateProtocol* _ownedDelegate = nullptr;
    stage::Scheduler* _scheduler = nullptr;
    // The last percent the running download posted; the worker's alone.
    int _lastPercent = 0;
};

class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onError(AssetsManager::ErrorCode) {}
    virtual void onProgress(int) {}
    virtual void onSuccess() {}
};

}  // namespace stage::extension

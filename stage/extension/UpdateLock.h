#pragma once

#include <string>

namespace stage::extension {

// The advisory lock of a storage folder: the file ".stage-update-lock" in it, locked with
// flock for a whole update (download, unpack, install and the storing of the version). It
// keeps two updaters of one folder, in one process or in two, from using each other's
// package, staging folder and journal. The kernel lets it go when its holder dies, so a
// journal found with the lock taken is one whose install was cut short. The file stays.
class UpdateLock {
public:
    UpdateLock() = default;
    ~UpdateLock() { unlock(); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    enum class Result { LOCKED, BUSY, FAILED };
    // `create`: makes the lock file when the folder has none (a folder without one has
    // never been updated). `wait`: waits while another holds it. Anything but a regular
    // file in the lock file's place (a link, a FIFO, a folder and all in it) is removed,
    // never followed nor opened, and a lock file made there.
    Result lock(const std::string& storagePath, bool create, bool wait);
    void unlock();
    bool locked() const { return _fd >= 0; }

    static const char* fileName() { return ".stage-update-lock"; }

private:
    int _fd = -1;
};

}  // namespace stage::extension

#pragma once

#include "stage/extension/UpdateJournal.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace stage::extension {

// Installs an update's entries together or not at all, and survives being cut short. Each
// file entry is first unpacked to a file of its own in a staging folder inside the storage
// folder (same file system, so moving it into place is a rename). install() then writes
// the journal of its moves (UpdateJournal), makes the folders and moves the files into
// place in archive order, keeping every file it replaces in the staging folder, and marks
// the journal done. When a move fails it puts back every file it replaced and removes
// every file and folder it made. An install cut short is undone, or finished, by
// recover(). Whoever installs holds the storage folder's UpdateLock.
//
// Nothing is opened through a link: the staging folder and every folder on a target's way
// are opened relative to the storage folder without following links; a link or file in the
// staging folder's place is removed, and a link on a target's way fails the install.
class PackageInstall {
public:
    // `storagePath` ends with "/".
    explicit PackageInstall(const std::string& storagePath);
    ~PackageInstall();
    PackageInstall(const PackageInstall&) = delete;
    PackageInstall& operator=(const PackageInstall&) = delete;

    // The user-default keys and the version the journal records, for recover() to store
    // when the install was done but its version not yet stored.
    void setVersionRecord(const std::string& versionKey, const std::string& downloadedKey, const std::string& version);
    // Makes the staging folder, emptied of what an interrupted unpack left there; false
    // (logged) when it cannot be made, or while a journal is left to settle (recover()).
    bool open();
    // A new file for file entry `index` in the staging folder, open for writing ("wb");
    // null with errno set when it cannot be made.
    FILE* createStaged(size_t index);
    // Entries to install, by their names relative to the storage folder ("a/b.txt"). Of
    // files of one name the last added wins.
    void addFolder(const std::string& name);
    void addFile(const std::string& name, size_t index);
    // Moves every entry into place; false (logged) when one could not be, with the storage
    // folder put back as it was. On success the journal stays, marked done, until
    // finish() is called once the version is stored.
    bool install();

    // Removes the journal of a done install whose version is stored.
    static void finish(const std::string& storagePath);

    // Stores the version of a done install: the version key gets `version`, the
    // downloaded-version key the empty text. False when it could not be stored.
    using VersionStore =
        std::function<bool(const std::string& versionKey, const std::string& downloadedKey, const std::string& version)>;
    // Finishes what an install cut short left, the folder's lock held: a journal of moves
    // under way is rolled back, a done journal's version stored; then the staging folder
    // goes. A journal that reads only in part is settled as far as it reads, and one with a
    // move that can never be undone (a folder where it put or kept a file) as far as the
    // moves before that one. The files an
    // install replaced that no whole done journal accounts for are never removed: a
    // staging folder still holding one is moved aside (".stage-update-kept", logged). False
    // when the folder or its journal cannot be opened or read now, or the version could not
    // be stored (the journal and the staging folder then stay).
    static bool recover(const std::string& storagePath, const VersionStore& storeVersion);

    // The staging folder's name in the storage folder: no entry may write there.
    static const char* stagingFolderName() { return ".stage-update-staging"; }

    // Fault injection for the tests: called before each step that changes the storage
    // folder, the stored version or the journal, with what the step does.
    using StepHook = std::function<void(const std::string& step)>;
    static void setStepHook(const StepHook& hook);
    static void step(const std::string& what);

private:
    struct Entry {
        std::string name;
        bool folder;
        size_t index;
    };
    bool plan(UpdateJournal& journal);
    bool makeFolders(const UpdateJournal& journal);
    bool moveFile(const UpdateJournal::Move& move);
    void syncFolders(const UpdateJournal& journal);
    void closeFolders();

    std::string _storagePath;
    std::string _versionKey;
    std::string _downloadedKey;
    std::string _version;
    int _storageFd = -1;
    int _stagingFd = -1;
    std::vector<Entry> _entries;
};

}  // namespace stage::extension

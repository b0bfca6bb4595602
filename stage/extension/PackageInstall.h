#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stage::extension {

// Installs an update's entries together or not at all. Each file entry is first unpacked
// to a file of its own in a staging folder inside the storage folder (same file system,
// so moving it into place is a rename); install() then moves them into place in archive
// order, keeping every file it replaces, and when one cannot be moved puts back every file
// it replaced and removes every file and folder it made, so the storage folder is as it
// was before. The staging folder, with what it still holds, goes with this object.
class PackageInstall {
public:
    // `storagePath` ends with "/".
    explicit PackageInstall(const std::string& storagePath);
    ~PackageInstall();
    PackageInstall(const PackageInstall&) = delete;
    PackageInstall& operator=(const PackageInstall&) = delete;

    // Makes the staging folder, emptied of what an interrupted update left there; false
    // (logged) when it cannot be made.
    bool open();
    // Where file entry `index` is unpacked before it is installed.
    std::string stagedFile(size_t index) const;
    // Entries to install, by their names relative to the storage folder ("a/b.txt"). Of
    // files of one name the last added wins.
    void addFolder(const std::string& name);
    void addFile(const std::string& name, size_t index);
    // Moves every entry into place; false (logged) when one could not be, with the storage
    // folder put back as it was.
    bool install();

    // The staging folder's name in the storage folder: no entry may write there.
    static const char* stagingFolderName() { return ".stage-update-staging"; }

private:
    struct Entry {
        std::string name;
        bool folder;
        size_t index;
    };
    struct Installed {
        std::string target;
        std::string backup;  // empty: the target was new
    };
    bool makeFolder(const std::string& relative);
    bool makeParents(const std::string& name);
    bool installFile(const Entry& entry);
    void rollBack();
    void clearStaging();

    std::string _storagePath;
    std::string _stagingPath;
    std::vector<Entry> _entries;
    std::vector<Installed> _installed;
    std::vector<std::string> _madeFolders;
};

}  // namespace stage::extension

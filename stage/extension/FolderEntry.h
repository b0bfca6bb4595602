#pragma once

namespace stage::extension {

// The updater's own files and folders in the storage folder, which anything may have
// replaced: a link, a FIFO, a folder where a file was.
class FolderEntry {
public:
    // Removes whatever is named `name` in the folder of `folderFd`: a file, a link (not
    // what it points to), a FIFO, or a folder with everything in it, never through a link.
    // True when nothing of that name is left.
    static bool remove(int folderFd, const char* name);
};

}  // namespace stage::extension

#pragma once

#include <sys/types.h>

namespace stage::extension {

// The updater's own files and folders in the storage folder, which anything may have
// replaced: a link, a FIFO, a folder where a file was.
class FolderEntry {
public:
    // Removes whatever is named `name` in the folder of `folderFd`: a file, a link (not
    // what it points to), a FIFO, or a folder with everything in it, never through a link.
    // True when nothing of that name is left.
    static bool remove(int folderFd, const char* name);

    // Opens the regular file `name` in the folder of `folderFd` with `flags` and `mode` as
    // open(2) takes them (close-on-exec; O_NONBLOCK, which a regular file does not heed,
    // stays set), and nothing else of that name: a link, a FIFO, a
    // device, a socket or a folder there is removed without being opened (opening a FIFO
    // waits for its other end, a device may do anything), or, when one takes the file's
    // place while it is opened, closed unused and removed; the open is then tried once
    // more. -1 with errno set when there is no such file: ENOENT when nothing of that name
    // is left (and `flags` hold no O_CREAT), EEXIST (EISDIR for a folder) when what is in
    // the way could not be removed, else the open's own reason (no descriptor left).
    static int openFile(int folderFd, const char* name, int flags, mode_t mode = 0);
};

}  // namespace stage::extension

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stage::extension {

// The record of an install's moves, kept in the storage folder from before the first move
// until the version it installs is stored, so that an install cut short (a crash, a kill,
// the program's end) is rolled back, or finished, before the folder is read again.
//
// "moving": the moves may be under way; recovery puts back every file replaced, removes
// every file and folder made, and leaves the stored version (still the old one) alone.
// "done": every move was made; recovery stores the new version under the keys recorded.
struct UpdateJournal {
    struct Move {
        size_t index;         // the staged file's name in the staging folder
        bool replaces;        // a file of that name was there: "<index>.old" keeps it
        std::string target;   // relative to the storage folder
    };

    bool done = false;
    std::string versionKey;     // the user-default keys of the package's version codes
    std::string downloadedKey;
    std::string version;        // the version the install brings
    std::vector<std::string> folders;  // folders the install makes, parents first
    std::vector<Move> moves;           // in the order they are made

    static const char* fileName() { return ".stage-update-journal"; }

    // Writes the journal into the folder of `folderFd` in one step (a file of its own,
    // synced, renamed over the journal, then the folder synced); false when it could not.
    bool write(int folderFd) const;
    // NONE when the folder holds no journal: anything but a regular file of that name (a
    // link, a FIFO, a folder) is removed, never opened for reading. UNREADABLE (logged,
    // naming `folderPath`) when the journal is there but cannot be opened or read now (no
    // descriptor left, an I/O error), so that it and the files it needs stay for a later
    // try. PART (logged) when its text reads only in part: cut short, or a line that is
    // not one an install writes; `journal` then holds what the lines before it record.
    enum class Found { NONE, JOURNAL, PART, UNREADABLE };
    static Found read(int folderFd, const std::string& folderPath, UpdateJournal& journal);
    // Removes the journal and syncs the folder.
    static void remove(int folderFd);

    // Whether a name relative to the storage folder is, or is in, one of the updater's own
    // files at the top of the folder: the package files, the staging folder and the folders
    // of kept files, the lock, the journal. No install writes there.
    static bool namesUpdaterFile(const std::string& name);

    // The user-default keys of a package's version codes are these and the number of the
    // package's URL ("current-version-code-42", "downloaded-version-code-42"); settling
    // writes those a journal names, so that it names no others, or none.
    static const char* versionKeyPrefix() { return "current-version-code"; }
    static const char* downloadedKeyPrefix() { return "downloaded-version-code"; }

    std::string text() const;
    // True when `text` is a whole journal. Otherwise `journal` holds what the lines before
    // the first that does not read record (a line reads only with its line end), and
    // `badLine` (from 1) says which that is; a "done" journal whose version is not among
    // them is taken for one of moves under way. Names are relative to the storage folder:
    // one that is absolute, has an empty, "." or ".." segment or one longer than a file
    // name may be, or names an updater's file does not read, and neither does a second
    // move of one name or one index, nor a key but a package's version codes.
    static bool parse(const std::string& text, UpdateJournal& journal, size_t* badLine = nullptr);
};

}  // namespace stage::extension

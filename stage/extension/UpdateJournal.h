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
    // NONE when the folder holds no journal (a link or anything else of that name is
    // removed); UNREADABLE (logged) when the journal is there but cannot be opened or read
    // now (no descriptor left, an I/O error), so that it and the files it needs stay for a
    // later try; a journal whose text does not read is logged and read as a "moving"
    // journal without moves.
    enum class Found { NONE, JOURNAL, UNREADABLE };
    static Found read(int folderFd, UpdateJournal& journal);
    // Removes the journal and syncs the folder.
    static void remove(int folderFd);

    std::string text() const;
    static bool parse(const std::string& text, UpdateJournal& journal);
};

}  // namespace stage::extension

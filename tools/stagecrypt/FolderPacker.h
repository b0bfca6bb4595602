#pragma once

#include <filesystem>
#include <string>

namespace stagecrypt {

// The folder form: makes OUT a copy of a game folder in which every script (".lua") is
// enciphered with the key and every other file is copied as it is, the tree mirrored.
// Every script is checked first (ScriptCheck.h); when one fails, each fault is reported
// and nothing is written. Files whose output is already up to date are left alone, so a
// second run after an edit writes only what changed. Entries whose name starts with "."
// are no part of a game and are skipped; links are followed (GameListing.h).
class FolderPacker {
public:
    // `mirror`: also remove what OUT holds that the source no longer has (for a folder
    // the packer owns, such as the one a run from the source folder uses).
    FolderPacker(std::string key, bool mirror);

    // 0 when OUT is up to date; 1 when a script failed its check, the folder could not be
    // listed (a link refused) or a file could not be read or written (each reported on standard error). A summary line goes to
    // standard output.
    int pack(const std::filesystem::path& source, const std::filesystem::path& out);

private:
    bool scriptUpToDate(const std::string& text, const std::filesystem::path& out) const;
    bool writeScript(const std::string& text, const std::filesystem::path& out) const;

    std::string _key;
    bool _mirror;
};

}  // namespace stagecrypt

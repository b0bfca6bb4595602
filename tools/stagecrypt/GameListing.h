#pragma once

#include <filesystem>
#include <set>
#include <vector>

namespace stagecrypt {

// The files and folders of a game folder, relative to it, in a stable order; entries whose
// name starts with "." are left out. Links are followed, as the game follows them when it
// reads its files: a folder behind a link is packed like any other. A link that leads
// nowhere, back to a folder it lies in (a loop) or into the output folder is refused with
// its name.
class GameListing {
public:
    // False (each fault reported on standard error) when the folder cannot be listed whole.
    bool list(const std::filesystem::path& source, const std::filesystem::path& out);

    std::set<std::filesystem::path> files;
    std::set<std::filesystem::path> folders;

private:
    bool walk(const std::filesystem::path& folder, const std::filesystem::path& relative);
    bool mayFollow(const std::filesystem::path& link) const;

    std::filesystem::path _out;
    std::vector<std::filesystem::path> _chain;  // the real folders the walk is in, the source first
};

}  // namespace stagecrypt

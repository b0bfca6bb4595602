/*
 * Walks a game folder depth first and gathers the relative names of its files and folders, going
 * through links. list resolves the source and output to real paths, walk recurses, and mayFollow
 * judges each link against _chain and _out. A refusal passes up through the recursion as false and
 * leaves the sets partly filled. The sets are not cleared, so each listing needs a fresh object.
 */
#include "GameListing.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace stagecrypt {
namespace {

bool hidden(const fs::path& name) { return !name.empty() && name.string()[0] == '.'; }

// Whether `inner` is `outer` or lies inside it (both canonical).
bool within(const fs::path& inner, const fs::path& outer) {
    // With outer /a/b, inner /a/b/c gives "c" and /a/b gives ".", both within; /a/bc gives "../bc"
    // and is outside.
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool GameListing::list(const fs::path& source, const fs::path& out) {
    std::error_code error;
    // The output may not exist yet, which weakly_canonical allows; the source must exist.
    _out = fs::weakly_canonical(out, error);
    const fs::path top = fs::canonical(source, error);
    if (error) {
        std::fprintf(stderr, "stagecrypt: cannot list %s: %s\n", source.c_str(), error.message().c_str());
        return false;
    }
    _chain = {top};
    return walk(source, {});
}

bool GameListing::walk(const fs::path& folder, const fs::path& relative) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path(), name = relative / path.filename();
        // Comes before the link check, so a broken link with a dot name does not fail the listing.
        if (hidden(path.filename())) continue;
        if (it->is_symlink(error) && !mayFollow(path)) return false;
        if (it->is_directory(error)) {
            folders.insert(name);
            _chain.push_back(fs::canonical(path, error));
            const bool listed = !error && walk(path, name);
            // Popped whether or not the walk succeeded, so _chain holds just the folders still
            // open.
            _chain.pop_back();
            if (!listed) return false;
        } else if (it->is_regular_file(error)) {
            files.insert(name);
        }
    }
    // An iterator error also ends the loop, so this tells a listing cut short from a full one.
    if (error) {
        std::fprintf(stderr, "stagecrypt: cannot list %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool GameListing::mayFollow(const fs::path& link) const {
    std::error_code error;
    const fs::path target = fs::canonical(link, error);
    if (error == std::errc::too_many_symbolic_link_levels) {
        std::fprintf(stderr, "stagecrypt: %s: a loop of links (it never reaches a file or folder)\n", link.c_str());
        return false;
    }
    if (error) {
        std::fprintf(stderr, "stagecrypt: %s: a link to nothing (%s)\n", link.c_str(), error.message().c_str());
        return false;
    }
    // A link to a file cannot loop, so only folders are checked further.
    if (!fs::is_directory(target, error)) return true;
    // Inside /g/a, a link to /g/a or /g is refused, while one to a sibling /g/c passes and is
    // listed under the link's name.
    for (const fs::path& above : _chain) {
        if (within(above, target)) {
            std::fprintf(stderr, "stagecrypt: %s: a loop of links (it leads back to %s)\n", link.c_str(),
                         target.c_str());
            return false;
        }
    }
    if (within(target, _out) || within(_out, target)) {
        std::fprintf(stderr, "stagecrypt: %s: the link leads into the output folder %s\n", link.c_str(), _out.c_str());
        return false;
    }
    return true;
}

}  // namespace stagecrypt

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stage {

// Writes all bytes to path through a temporary file in the same folder, fsync and a
// rename, so readers (and a crash) never see half a file. What goes through here is the
// player's data: the file is readable and writable by its owner only (0600, or less when
// the umask takes more), and a file that already has a stricter mode keeps it. The
// folder is synced after the rename, so the new file survives a power cut.
// False when any step failed, with errno telling why; the old file is then left as it was,
// except when only the folder sync failed: the new bytes are then in place but may not yet
// be on disk. The temporary file is named path + ".partial-" and six letters or digits.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

// Writes all bytes, as writeFileAtomically does, to a file that does not exist yet: base,
// else base.1, base.2 and so on; a file already there is never replaced, also not by
// another process doing the same at once. The path written, or "" when it failed. Its
// temporary file is named as writeFileAtomically(base) names its own.
std::string writeNewFileAtomically(const std::string& base, const std::string& bytes);

// Gives the file at path a second name, named as writeNewFileAtomically names its file,
// and syncs the folder. The name given, or "" when it failed.
std::string linkAsNewFile(const std::string& path, const std::string& base);

// Creates folder and the parents it lacks, each new one for its owner only (0700, less
// what the umask takes); folders that exist keep their mode. True when the folder exists
// afterwards.
bool createPrivateFolder(const std::string& folder);

// Tells whether a regular file, open for reading at fd, is a temporary file that a write cut
// short left under the earlier naming (see removeTemporaryFiles).
using EarlierTemporaryTest = bool (*)(int fd);

// Removes the temporary files that the two writes above, to each of `bases` (files of one
// folder), left when they were cut short (a crash, a kill): the regular files named base +
// ".partial-" and six letters or digits. Earlier versions named them base + "." and six
// letters or digits, a name that anybody may give a file of their own ("save.backup"): of
// the regular files so named only those that `earlier` takes for its own go, and none
// without it. Only safe while no such write is under way, in any process: the caller's
// lock tells. The number of files removed; the folder is read once.
size_t removeTemporaryFiles(const std::vector<std::string>& bases, EarlierTemporaryTest earlier = nullptr);

// For tests: called after each step of the two writes above ("created", "written",
// "synced", then "renamed" or "linked"); a test that kills the process there leaves what
// a crash would.
using AtomicWriteStepHook = void (*)(const char* step);
void setAtomicWriteStepHook(AtomicWriteStepHook hook);

}  // namespace stage

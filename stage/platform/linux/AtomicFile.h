#pragma once

#include <string>

namespace stage {

// Writes all bytes to path through a temporary file in the same folder, fsync and a
// rename, so readers (and a crash) never see half a file. False when any step failed;
// the old file is then left as it was.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace stage

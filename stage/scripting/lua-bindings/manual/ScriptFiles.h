#pragma once

#include <string>
#include <vector>

namespace stage {

// The script loader's view of the file system: names are looked up the way the engine
// finds every other file.

// Whether the name (absolute, or relative to a search folder) names an existing file.
bool scriptFileExists(const std::string& name);
// The whole file found for the name; false when it cannot be found or read.
bool readScriptFile(const std::string& name, std::string* contents);

// The folders relative names are searched in, in order.
void setScriptSearchPaths(const std::vector<std::string>& paths);
const std::vector<std::string>& getScriptSearchPaths();

}  // namespace stage

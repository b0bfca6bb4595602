#pragma once
// Where the platform's pictures are found: the bundle folder on the file search paths
// first (a game may carry its own copy), then the folders the host names (the copy built
// beside its program), in order. A picture found nowhere is logged once, with every place
// that was looked in.
#include <set>
#include <string>
#include <vector>

namespace stage::account {

class BundleLocations {
public:
    // Folders holding the pictures themselves (a copy of the bundle folder).
    static void setFallbackFolders(std::vector<std::string> folders);
    static const std::vector<std::string>& fallbackFolders();
    // The full path of the picture `name`; "" when none of the places has it.
    static std::string pathFor(const std::string& name);
    // Forgets which missing pictures were logged (tests).
    static void forgetReported();

private:
    static std::vector<std::string>& folders();
    static std::set<std::string>& reported();
};

}  // namespace stage::account

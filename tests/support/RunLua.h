#pragma once
// Runs a Lua test script in stagelua and collects its output.
#include <string>
#include <vector>

namespace stage::test {

struct LuaRun {
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string output;  // standard output and standard error
};

// stagelua OPTIONS... SCRIPT ARGS..., for at most 60 seconds.
LuaRun runLuaScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& options = {});

}  // namespace stage::test

#pragma once
// Runs a Lua test script in stagelua, or a game in stage-game, and collects its output.
#include <chrono>
#include <string>
#include <vector>

namespace stage::test {

// Far beyond any script's run on a loaded machine with sanitizers: only a hang reaches it.
constexpr std::chrono::seconds kLuaRunBudget{300};

struct LuaRun {
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string output;  // standard output and standard error
};

// stagelua OPTIONS... SCRIPT ARGS..., to its exit (the leak checker's report at exit
// included); killed only when it has not exited within kLuaRunBudget.
LuaRun runLuaScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& options = {});
// runLuaScript in a network of its own (tests/peers/silent_names.py): only its loopback,
// where a name server takes every query and never answers, so that a name lookup of the
// script's stays under way for as long as it runs. The file `asked` is made once the first
// query has come. Status kNoPrivateNetwork, and no run, where the system makes no such
// network.
constexpr int kNoPrivateNetwork = 77;
LuaRun runLuaScriptWithSilentNames(const std::string& script, const std::vector<std::string>& args,
                                   const std::vector<std::string>& options, const std::string& asked);
// stage-game ARGS..., the same way. A twin test names the host linked with the other
// interpreter in STAGE_TEST_STAGEGAME (as it names stagelua's in STAGE_TEST_STAGELUA).
LuaRun runGameHost(const std::vector<std::string>& args);
// runGameHost in a network of its own, as runLuaScriptWithSilentNames.
LuaRun runGameHostWithSilentNames(const std::vector<std::string>& args, const std::string& asked);

}  // namespace stage::test

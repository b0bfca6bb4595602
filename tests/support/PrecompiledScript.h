#pragma once

// Precompiled Lua chunks made at test time by the system's compiler, as anyone could
// drop one beside the game.
#include "support/ShellQuote.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stage::test {

// source compiled by luac5.1 (work files in folder); empty when that fails.
inline std::string precompileScript(const std::string& source, const std::string& folder) {
    const std::string input = folder + "/precompile.in.lua", output = folder + "/precompile.out.luac";
    if (!writeFile(input, source)) return {};
    const std::string command = "luac5.1 -o " + shellQuote(output) + " " + shellQuote(input);
    const bool compiled = std::system(command.c_str()) == 0;
    std::string bytes = compiled ? readFile(output) : std::string();
    std::remove(input.c_str());
    std::remove(output.c_str());
    return bytes;
}

}  // namespace stage::test

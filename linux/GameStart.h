#pragma once

namespace stage {

// The game's start, as the application delegate runs it when launching:
//  1. the writable path followed by "__data__/" goes first among the search paths, so
//     downloaded files shadow packaged ones;
//  2. the Lua engine is created and installed as the script engine;
//  3. on every platform but number 0, script files are deciphered with the build's key;
//  4. "stage/DeprecatedEnum.lua", "stage/DeprecatedClass.lua" and "stage/Deprecated.lua"
//     run, in that order;
//  5. the game's native modules open (protobufl, net, utils, lfs, c_bridge);
//  6. "src/main.lua" runs through a require statement.
// Each step is logged with a "start: " line; each script with "start: ran NAME", "start:
// NAME is missing" or "start: NAME failed: REASON". Script errors also go to the scripts'
// "__G__TRACKBACK__" and do not stop the start; without one (or when it raises) REASON
// goes on with the error's traceback, the one report of the error. Returns true: a require
// statement has no result, so the frames start whatever the scripts did.
bool runGameStart(int targetPlatform);

// The writable data folder's name under the writable path.
extern const char* const kGameDataFolder;
// The compatibility scripts, in the order they run.
extern const char* const kGameDeprecatedScripts[3];
extern const char* const kGameStartScript;

}  // namespace stage

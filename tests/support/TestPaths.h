#pragma once

// Where the tests find the source tree's fixtures, their scratch folder and the programs
// they start. The values live in one file the build generates (TestPaths.cpp in the build
// tree), so the test sources compile to the same objects in every checkout and share the
// compiler cache.
namespace stage::test {

const char* fixturesDir();        // tests/fixtures
const char* testTmpDir();         // the test's own folder under CTest ($STAGE_TEST_DIR), else the build tree's scratch folder
const char* peersDir();           // tests/peers: the local servers the network tests start
const char* luaScriptsDir();      // tests/scripting/lua: the Lua-level test scripts
const char* bindingTablesDir();   // the binding generator's tables
const char* gameSourceDir();      // the bundled game's sources
const char* stageluaPath();       // the script runner
const char* stagecryptPath();     // the script encipherer
const char* gameProgramPath();    // the game host
const char* editorpackPath();     // the packer of editor JSON documents
const char* plainModulePath();    // a native Lua module that marks its loading (tests/game/native)

}  // namespace stage::test

#pragma once

#include "stage/foundation/Ref.h"

#include <bitset>
#include <string>
#include <unordered_map>

namespace stage {

class GLProgram;

// The process-wide registry of programs by key; the shared one has the 18 built-in
// programs under their keys. A built-in program is compiled the first time its key is looked up (most games
// use a few of them, and each costs milliseconds of start-up). Each stored program is
// retained once. Main thread, GL context current.
class GLProgramCache : public Ref {
public:
    // Creates the cache on first use.
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // The program stored under key (a built-in one is compiled now if it has not been),
    // or null.
    GLProgram* getGLProgram(const std::string& key);
    // Stores program under key (retained), releasing what the key held before. A built-in
    // key given another program (or null) keeps it: the built-in one is not compiled.
    void addGLProgram(GLProgram* program, const std::string& key);

    // Builds every built-in program whose key is not yet taken.
    void loadDefaultGLPrograms();
    // Rebuilds the stored built-in programs in place (after the GL context was lost).
    void reloadDefaultGLPrograms();

    // Number of built-in programs and their keys in type order.
    static constexpr int BUILTIN_PROGRAM_COUNT = 18;
    static const char* builtinProgramKey(int type);

private:
    bool init();
    // Initialises, links and updates program with the built-in sources of type.
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // Compiles and stores the built-in program of type unless it was tried before.
    GLProgram* loadBuiltinOnce(int type);
    static int builtinType(const std::string& key);

    std::unordered_map<std::string, GLProgram*> _programs;
    // The shared cache holds the built-in programs; a cache made with `new` starts empty.
    bool _builtinsOnLookup = false;
    // Built-in programs compiled, failed or replaced: never compiled again on lookup.
    std::bitset<BUILTIN_PROGRAM_COUNT> _builtinTried;
};

}  // namespace stage

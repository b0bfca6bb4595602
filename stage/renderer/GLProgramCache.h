#pragma once

#include "stage/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace stage {

class GLProgram;

// The process-wide registry of programs by key; it builds the 18 built-in programs when
// it is created. Each stored program is retained once. Main thread, GL context current.
class GLProgramCache : public Ref {
public:
    // Creates the cache and loads the built-in programs on first use.
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // The program stored under key, or null.
    GLProgram* getGLProgram(const std::string& key);
    // Stores program under key (retained), releasing what the key held before.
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

    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace stage

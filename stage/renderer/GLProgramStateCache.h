#pragma once

#include "stage/foundation/Map.h"

namespace stage {

class GLProgram;
class GLProgramState;

// One shared program state per program, for users that need no values of their own.
// Each state lives as long as the cache and keeps its program alive. Main thread only.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state and deletes the cache.
    static void destroyInstance();

    // The stored state of the program, or a new one stored for it (not autoreleased:
    // the cache holds its only reference). Null for a null program.
    GLProgramState* getGLProgramState(GLProgram* glprogram);

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();

    Map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace stage

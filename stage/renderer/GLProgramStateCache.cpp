/*
 * Hands out one shared GLProgramState per program, created on first request and kept in a map
 * until destroyInstance deletes the singleton.
 */
#include "stage/renderer/GLProgramStateCache.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"

#include <new>

namespace stage {

namespace {
GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_sharedGLProgramStateCache == nullptr) s_sharedGLProgramStateCache = new GLProgramStateCache();
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance() {
    delete s_sharedGLProgramStateCache;
    s_sharedGLProgramStateCache = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    _glProgramStates.clear();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* glprogram) {
    if (glprogram == nullptr) return nullptr;
    // A program that is not stored yet has to give null here for the creation below to run.
    if (GLProgramState* state = _glProgramStates.at(glprogram)) return state;
    auto* state = new (std::nothrow) GLProgramState();
    if (state == nullptr) return nullptr;
    if (!state->init(glprogram)) {
        delete state;
        return nullptr;
    }
    // The insert comes before the release: the map takes its own reference, and releasing first
    // would drop the count to 0 and delete the state.
    _glProgramStates.insert(glprogram, state);
    state->release();  // the cache's reference is the only one
    return state;
}

}  // namespace stage

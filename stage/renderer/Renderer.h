#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace stage {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

// Turns one frame's render commands into GL draw calls: sorts each queue by global z,
// copies consecutive quad commands into one shared buffer in world space and draws every
// run of equal material with one call, and runs the other kinds at their place. Owned by
// the director; main thread only.
class Renderer {
public:
    static constexpr int VBO_SIZE = 10922;             // quads in the shared buffer
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6;  // 65532 indices
    static constexpr int DEFAULT_RENDER_QUEUE = 0;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the index buffer and creates the GL buffers (once); until then render only cleans.
    void initGLView();

    // Appends to the queue on top of the group stack. The command must live until render.
    void addCommand(RenderCommand* command);
    void pushGroup(int renderQueueID);
    // The default queue at the bottom is never popped.
    void popGroup();
    // A new empty queue; its id. Used by the group command manager.
    int createRenderQueue();

    // Draws the frame's queues, then cleans. Draw functions run from here may make
    // objects that take a group (a new queue), queue commands (those that land past the
    // part being walked go with the frame, undrawn) or clean; a render asked for while
    // one runs does nothing.
    void render();
    // Whether the queues are being drawn (a draw function is running, or may).
    bool isRendering() const { return _rendering; }
    // Forgets the frame's commands (queues made for groups stay for reuse) and lets go
    // what was held until they rendered.
    void clean();

    // A command holds no reference to its owner. Commands queued outside the director's
    // own visit (a script drawing into a render texture) may belong to objects the script
    // lets go before the frame renders: each object given here is retained until the
    // queue has rendered (or been cleaned, or the renderer is destroyed), then released.
    void retainUntilRendered(Ref* ref);
    // While a render texture records (from its begin to its end; they nest), every node
    // visited is held that way: see holdWhileRecording.
    void beginHoldingVisited() { ++_holdingVisited; }
    void endHoldingVisited() {
        if (_holdingVisited > 0) --_holdingVisited;
    }
    bool isHoldingVisited() const { return _holdingVisited > 0; }

    // Whether a node of that size under that transform may show on screen.
    bool checkVisibility(const Mat4& transform, const Size& size);

    // Counters of the last drawn frame, read by the statistics display. Code that issues
    // its own draw calls adds to them.
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    int64_t getDrawnBatches() const { return _drawnBatches; }
    int64_t getDrawnVertices() const { return _drawnVertices; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

protected:
    // `count` consecutive quads of the shared buffer drawn with `command`'s material: one
    // quad command, or a run of commands of one non-zero material id led by `command` (a
    // command longer than the buffer is batched in pieces).
    struct BatchedQuads {
        QuadCommand* command;
        ssize_t count;
    };

    void setupIndices();
    void setupBuffer();
    // Draws the commands queue `queueID` holds when called (looked up by id for each one:
    // a draw function may move the queues).
    void visitRenderQueue(int queueID, int depth);
    void visitCommand(RenderCommand* command, int depth);
    void batchQuads(QuadCommand* command);
    void drawBatchedQuads();
    void flush();
    void releaseHeld();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchedQuads> _batchedQuadCommands;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<GLushort> _indices;
    GLuint _quadVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};
    int _numberQuads = 0;
    bool _glViewAssigned = false;
    bool _usesVAO = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    GroupCommandManager* _groupCommandManager = nullptr;
    std::vector<Ref*> _heldUntilRendered;
    int _holdingVisited = 0;
    bool _rendering = false;
};

// Called by every visit before it queues commands: keeps `node` alive until its commands
// have rendered when a render texture is recording; otherwise a branch.
inline void holdWhileRecording(Renderer* renderer, Ref* node) {
    if (renderer != nullptr && renderer->isHoldingVisited()) renderer->retainUntilRendered(node);
}

}  // namespace stage

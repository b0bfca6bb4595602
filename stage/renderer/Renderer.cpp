#include "stage/renderer/Renderer.h"

#include "stage/foundation/Configuration.h"
#include "stage/foundation/math/Float4.h"
#include "stage/renderer/BatchCommand.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/QuadIndices.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/renderer/MeshCommand.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/renderer/QuadVertexLayout.h"
#include "stage/renderer/RendererServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace stage {

namespace {

using detail::kQuadBytes;
using detail::setQuadAttribPointers;
// Deeper nesting than this can only be a group that contains itself.
constexpr int kMaxGroupDepth = 256;

}  // namespace

void detail::setQuadAttribPointers() {
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

Renderer::Renderer() {
    _commandGroupStack.push_back(DEFAULT_RENDER_QUEUE);
    _renderGroups.emplace_back();
    _batchedQuadCommands.reserve(64);
    // The quad buffer grows with the frames that fill it (up to VBO_SIZE quads); most
    // frames use a small part of it, and touching all of it at start costs page faults.
    _groupCommandManager = new GroupCommandManager(this);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    releaseHeld();
    _groupCommandManager->release();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        if (_usesVAO) {
            if (glExtensions().deleteVertexArraysOES != nullptr) glExtensions().deleteVertexArraysOES(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    // A second view reuses the buffers made for the first.
    if (_glViewAssigned) return;
    setupIndices();
    setupBuffer();
    // The indices live in their GL buffer from now on.
    std::vector<GLushort>().swap(_indices);
    _glViewAssigned = true;
}

void Renderer::setupIndices() {
    _indices.resize(INDEX_VBO_SIZE);
    fillQuadIndices(_indices.data(), VBO_SIZE);
}

void Renderer::setupBuffer() {
    const GLExtensions& ext = glExtensions();
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && ext.genVertexArraysOES != nullptr &&
               ext.mapBufferOES != nullptr && ext.unmapBufferOES != nullptr;
    // The quad buffer gets its storage from each batch (sized to the quads drawn); storage
    // for all VBO_SIZE quads here would be cleared by the driver and never used.
    const GLsizeiptr quadBytes = 0;
    const GLsizeiptr indexBytes = static_cast<GLsizeiptr>(sizeof(GLushort)) * INDEX_VBO_SIZE;
    if (_usesVAO) {
        ext.genVertexArraysOES(1, &_quadVAO);
        GL::bindVAO(_quadVAO);
        glGenBuffers(2, _buffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, quadBytes, nullptr, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _indices.data(), GL_STATIC_DRAW);
        GL::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glGenBuffers(2, _buffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, quadBytes, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Renderer::addCommand(RenderCommand* command) {
    const int id = _commandGroupStack.back();
    // A group id that no manager handed out has no queue: its commands are dropped.
    if (command == nullptr || id < 0 || static_cast<size_t>(id) >= _renderGroups.size()) return;
    _renderGroups[static_cast<size_t>(id)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    // Asked for by a draw function: this walk would run that function again, and its
    // clean would empty the queues under it.
    if (_rendering) return;
    if (_glViewAssigned) {
        _drawnBatches = 0;
        _drawnVertices = 0;
        for (RenderQueue& queue : _renderGroups) queue.sort();
        struct Rendering {
            bool& flag;
            explicit Rendering(bool& f) : flag(f) { flag = true; }
            ~Rendering() { flag = false; }
        } rendering(_rendering);
        visitRenderQueue(DEFAULT_RENDER_QUEUE, 0);
        flush();
    }
    clean();
}

void Renderer::visitRenderQueue(int queueID, int depth) {
    // A custom, batch or group command may run a draw function, and that may make an
    // object that takes a group (a new queue: the list of queues grows and moves), queue
    // commands (each at the end of its list) or clean the queues. So no queue, list or
    // element is held across a command: the queue is looked up by id for each one, and
    // each list is walked as far as it reached when the walk began, or to its end if it
    // was emptied. What was added on the way is not drawn; it goes with the frame.
    const size_t id = static_cast<size_t>(queueID);
    size_t counts[RenderQueue::LIST_COUNT];
    for (int l = 0; l < RenderQueue::LIST_COUNT; ++l)
        counts[l] = _renderGroups[id].list(static_cast<RenderQueue::List>(l)).size();
    for (int l = 0; l < RenderQueue::LIST_COUNT; ++l) {
        const auto which = static_cast<RenderQueue::List>(l);
        for (size_t index = 0; index < counts[l]; ++index) {
            const std::vector<RenderCommand*>& commands = _renderGroups[id].list(which);
            if (index >= commands.size()) break;
            visitCommand(commands[index], depth);
        }
    }
}

void Renderer::visitCommand(RenderCommand* command, int depth) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND: {
            if (_lastBatchedMeshCommand != nullptr) {
                _lastBatchedMeshCommand->postBatchDraw();
                _lastBatchedMeshCommand = nullptr;
            }
            batchQuads(static_cast<QuadCommand*>(command));
            break;
        }
        case RenderCommand::Type::CUSTOM_COMMAND:
            flush();
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            flush();
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
            if (id > 0 && static_cast<size_t>(id) < _renderGroups.size() && depth < kMaxGroupDepth)
                visitRenderQueue(id, depth + 1);
            break;
        }
        case RenderCommand::Type::MESH_COMMAND: {
            auto* mesh = static_cast<MeshCommand*>(command);
            drawBatchedQuads();
            _lastMaterialID = 0;
            if (_lastBatchedMeshCommand == nullptr) {
                mesh->preBatchDraw();
                mesh->batchDraw();
                _lastBatchedMeshCommand = mesh;
            } else if (_lastBatchedMeshCommand->getMaterialID() == mesh->getMaterialID()) {
                mesh->batchDraw();
            } else {
                _lastBatchedMeshCommand->postBatchDraw();
                mesh->preBatchDraw();
                mesh->batchDraw();
                _lastBatchedMeshCommand = mesh;
            }
            break;
        }
        default:
            break;
    }
}

void Renderer::batchQuads(QuadCommand* command) {
    const ssize_t total = command->getQuadCount();
    if (total <= 0 || command->getQuads() == nullptr) return;
    if (_numberQuads + total > VBO_SIZE) drawBatchedQuads();
    // A command longer than the buffer goes in buffer-sized pieces.
    ssize_t done = 0;
    const float* m = command->getModelView().m;
    // The model-view's point transform (x m[0] + y m[4] + z m[8] + m[12] for the first
    // row, and so on), all rows at once on the matrix's columns: the same operations in the
    // same order in each lane, so the same floats as row by row. It runs for every vertex
    // drawn; each vertex goes from the command's quads to the shared buffer in one pass.
    const Float4 c0 = loadFloat4(m), c1 = loadFloat4(m + 4), c2 = loadFloat4(m + 8), c3 = loadFloat4(m + 12);
    auto toWorld = [&](const V3F_C4B_T2F& in, V3F_C4B_T2F& out) {
        const Float4 p = c0 * in.vertices.x + c1 * in.vertices.y + c2 * in.vertices.z + c3;
        out.vertices.x = p[0];
        out.vertices.y = p[1];
        out.vertices.z = p[2];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    };
    const uint32_t materialID = command->getMaterialID();
    while (done < total) {
        const ssize_t n = std::min<ssize_t>(total - done, VBO_SIZE - _numberQuads);
        // A run of one material draws with its first command's material, so a command
        // that continues the run only lengthens it.
        if (materialID != 0 && !_batchedQuadCommands.empty() &&
            _batchedQuadCommands.back().command->getMaterialID() == materialID) {
            _batchedQuadCommands.back().count += n;
        } else {
            _batchedQuadCommands.push_back(BatchedQuads{command, n});
        }
        const size_t needed = static_cast<size_t>(_numberQuads + n);
        if (_quads.size() < needed) _quads.resize(std::min<size_t>(VBO_SIZE, std::max(needed, _quads.size() * 2)));
        V3F_C4B_T2F_Quad* out = &_quads[static_cast<size_t>(_numberQuads)];
        const V3F_C4B_T2F_Quad* in = command->getQuads() + done;
        for (ssize_t i = 0; i < n; ++i) {
            toWorld(in[i].tl, out[i].tl);
            toWorld(in[i].bl, out[i].bl);
            toWorld(in[i].tr, out[i].tr);
            toWorld(in[i].br, out[i].br);
        }
        _numberQuads += static_cast<int>(n);
        done += n;
        if (done < total) drawBatchedQuads();
    }
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedQuadCommands.empty()) return;
    const auto bytes = static_cast<GLsizeiptr>(kQuadBytes * size_t(_numberQuads));

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    if (_usesVAO) {
        // Fresh storage, so the driver need not wait for the previous frame's draw, filled
        // in the same call: one copy of the quads, where empty storage then mapped and
        // written costs the driver's clearing of it, two more calls and a second copy.
        glBufferData(GL_ARRAY_BUFFER, bytes, _quads.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::bindVAO(_quadVAO);
    } else {
        glBufferData(GL_ARRAY_BUFFER, bytes, _quads.data(), GL_DYNAMIC_DRAW);
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }

    ssize_t start = 0;
    ssize_t run = 0;
    auto drawRun = [&] {
        if (run <= 0) return;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * 6 * sizeof(GLushort)));
        _drawnBatches += 1;
        _drawnVertices += run * 6;
        start += run;
        run = 0;
    };
    for (const BatchedQuads& batched : _batchedQuadCommands) {
        const uint32_t materialID = batched.command->getMaterialID();
        if (materialID != _lastMaterialID || materialID == 0) {
            drawRun();
            batched.command->useMaterial();
            _lastMaterialID = materialID;
        }
        run += batched.count;
    }
    drawRun();

    if (_usesVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialID = 0;
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) queue.clear();
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    releaseHeld();
}

void Renderer::retainUntilRendered(Ref* ref) {
    if (ref == nullptr) return;
    ref->retain();
    _heldUntilRendered.push_back(ref);
}

void Renderer::releaseHeld() {
    // A release may free an object whose destructor holds or releases others: work on a
    // list of its own.
    std::vector<Ref*> held;
    held.swap(_heldUntilRendered);
    for (Ref* ref : held) ref->release();
    // Keep the storage for the next recording.
    if (_heldUntilRendered.empty()) {
        held.clear();
        _heldUntilRendered.swap(held);
    }
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    const Size winSize = currentWinSize();
    const float halfW = winSize.width / 2;
    const float halfH = winSize.height / 2;
    const float hx = size.width / 2;
    const float hy = size.height / 2;
    const float* m = transform.m;
    // The centre's x and y through the transform (Mat4::transformVector with z 0 and w 1,
    // term by term; the other two rows are not needed).
    const float x = (hx * m[0] + hy * m[4] + 0.0f * m[8] + 1.0f * m[12]) - halfW;
    const float y = (hx * m[1] + hy * m[5] + 0.0f * m[9] + 1.0f * m[13]) - halfH;
    const float wshw = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float wshh = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));
    return std::fabs(x) - wshw < halfW && std::fabs(y) - wshh < halfH;
}

}  // namespace stage

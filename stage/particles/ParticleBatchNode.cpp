/*
 * Draws many particle systems that share one texture with a single batch command, by giving each
 * child a run of quads in one atlas. The runs lie in child order, which follows z order, so a
 * child's atlas index is the sum of the particle totals before it. Adding, reordering and removing
 * a child therefore have to change the child list, the quads and the indexes together. Visiting
 * the batch draws the atlas as a whole and does not visit the children.
 */
#include "stage/particles/ParticleBatchNode.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* batch = new (std::nothrow) ParticleBatchNode();
    if (batch == nullptr) return nullptr;
    batch->initWithTexture(texture, capacity);
    batch->autorelease();
    return batch;
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    auto* batch = new (std::nothrow) ParticleBatchNode();
    if (batch == nullptr) return nullptr;
    batch->initWithFile(fileImage, capacity);
    batch->autorelease();
    return batch;
}

ParticleBatchNode::~ParticleBatchNode() {
    // Children that outlive the batch (retained elsewhere) must not keep writing into its atlas.
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    if (_textureAtlas != nullptr) _textureAtlas->release();
}

// Returns true even when no atlas could be made. Such a batch still exists, but ensureRoomFor
// refuses its children and draw adds nothing.
bool ParticleBatchNode::initWithTexture(Texture2D* tex, int capacity) {
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas != nullptr && atlas->initWithTexture(tex, capacity)) {
        setTextureAtlas(atlas);
        // Room for as many children as the atlas has quads; a capacity the atlas refused
        // (a script's 2^31) reserves nothing.
        if (capacity > 0) _children.reserve(capacity);
    } else {
        log("ParticleBatchNode: cannot make an atlas of %d quads", capacity);
    }
    // setTextureAtlas took its own reference, so this one from new is given up; after a failed
    // init it frees the atlas.
    if (atlas != nullptr) atlas->release();
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    return initWithTexture(addImageToCurrentCache(fileImage), capacity);
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    // The new atlas is retained before the old one is released, so it stays alive even if the old
    // one held the last other reference to something it needs.
    if (atlas != nullptr) atlas->retain();
    if (_textureAtlas != nullptr) _textureAtlas->release();
    _textureAtlas = atlas;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas != nullptr) _textureAtlas->setTexture(texture);
    // Only the default premultiplied blend is replaced, so a blend function chosen by the program
    // stays. The switch goes one way: a premultiplied texture set later does not bring the old
    // blend back.
    if (texture != nullptr && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

std::string ParticleBatchNode::getDescription() const {
    return StringUtils::format("<ParticleBatchNode | Tag = %d>", _tag);
}

// ---- children ----

ParticleSystem* ParticleBatchNode::acceptableChild(Node* child) {
    if (child == nullptr) return nullptr;
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (system == nullptr) {
        log("ParticleBatchNode: only quad particle systems can be added");
        return nullptr;
    }
    // This also keeps a system from being added twice or to two batches at once.
    if (child->getParent() != nullptr) {
        log("ParticleBatchNode: refused a particle system that has a parent");
        return nullptr;
    }
    Texture2D* own = system->getTexture();
    Texture2D* batchTexture = getTexture();
    // Textures are compared by their GL name, not by pointer, so two objects for the same GL
    // texture match. A system with no texture yet is let in.
    if (own != nullptr && (batchTexture == nullptr || own->getName() != batchTexture->getName())) {
        log("ParticleBatchNode: refused a particle system with another texture than the batch's");
        return nullptr;
    }
    return system;
}

// Makes sure `extra` more quads fit behind those in use, growing the atlas to exactly the number
// needed: with 500 in use, 100 more and a capacity of 550, it is resized to 600. The count in use
// does not change here; the caller raises it.
bool ParticleBatchNode::ensureRoomFor(ssize_t extra) {
    if (_textureAtlas == nullptr) {
        log("ParticleBatchNode: no atlas to hold particles");
        return false;
    }
    const ssize_t needed = _textureAtlas->getTotalQuads() + extra;
    if (needed <= _textureAtlas->getCapacity()) return true;
    if (needed > TextureAtlas::MAX_CAPACITY || !_textureAtlas->resizeCapacity(needed)) {
        log("ParticleBatchNode: the atlas cannot hold %ld quads (at most %ld)", static_cast<long>(needed),
            static_cast<long>(TextureAtlas::MAX_CAPACITY));
        return false;
    }
    return true;
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    addSystem(child, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    addSystem(child, zOrder, INVALID_TAG, name, false);
}

void ParticleBatchNode::addSystem(Node* child, int zOrder, int tag, const std::string& name, bool setTag) {
    ParticleSystem* system = acceptableChild(child);
    // A system the atlas cannot hold is refused whole, before anything changes.
    if (system == nullptr || !ensureRoomFor(system->getTotalParticles())) return;
    // One command draws all children, so there is one blend function: the first child's is taken,
    // and later children are drawn with it whatever their own is.
    if (_children.empty()) setBlendFunc(system->getBlendFunc());
    const int pos = insertByZOrder(system, zOrder, tag, name, setTag);
    int atlasIndex = 0;
    // The new run starts where the previous child's ends: after a child at index 30 with 20
    // particles it starts at 50. The first child starts at 0.
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    // Attached last, once the system has its run and a valid atlas index.
    system->setBatchNode(this);
}

// Puts the child into the list and does the parent's bookkeeping itself, as Node's own addChild is
// not called. Returns the position, from which addSystem derives the atlas index. Either the tag
// or the name is set; the other stays as it was.
int ParticleBatchNode::insertByZOrder(ParticleSystem* child, int z, int aTag, const std::string& name, bool setTag) {
    if (_children.empty()) _children.reserve(4);
    // After every child of the same z order, so equal orders keep insertion order.
    ssize_t pos = 0;
    while (pos < _children.size() && _children.at(pos)->getLocalZOrder() <= z) ++pos;
    // The scan relies on the list being sorted by z order: with 0, 1, 1, 3 a new child of order 1
    // goes to position 3.
    _children.insert(pos, child);
    if (setTag)
        child->setTag(aTag);
    else
        child->setName(name);
    child->_setLocalZOrder(z);
    child->setParent(this);
    // A batch that is already running will not enter its children again, so a late child is
    // entered here.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return static_cast<int>(pos);
}

// Gives the system its run of quads in the atlas. The system must already be in the child list,
// since the indexes are recomputed from that list at the end.
bool ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (system == nullptr || _textureAtlas == nullptr) return false;
    if (index < 0 || index > _textureAtlas->getTotalQuads()) {
        log("ParticleBatchNode: no run of particles can start at %d", index);
        return false;
    }
    const int total = system->getTotalParticles();
    if (!ensureRoomFor(total)) return false;
    system->setAtlasIndex(index);
    if (index + total != _textureAtlas->getTotalQuads()) {
        _textureAtlas->moveQuadsFromIndex(index, index + total);
        _textureAtlas->getQuads();  // marks the atlas dirty
    }
    _textureAtlas->increaseTotalQuadsWith(total);
    // Children behind the new run now start later by its length, so their indexes are recomputed.
    updateAllAtlasIndexes();
    return true;
}

// Lays the runs end to end in list order: totals of 10, 20 and 30 give the indexes 0, 10 and 30.
// It changes only the indexes; moving the quads to match is up to the caller.
void ParticleBatchNode::updateAllAtlasIndexes() {
    int index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// Changes the length of a child's run in place. Later children's indexes are not touched here;
// updateAllAtlasIndexes gives the right ones only once the child reports newTotal as its total.
// False means that nothing was changed.
bool ParticleBatchNode::resizeChildSlots(ParticleSystem* child, int oldTotal, int newTotal) {
    if (child == nullptr || child->getBatchNode() != this || _textureAtlas == nullptr) return false;
    const int start = child->getAtlasIndex();
    if (newTotal > oldTotal) {
        if (!ensureRoomFor(newTotal - oldTotal)) return false;
        // The quads behind the run move up before the count grows: for a run at 10 growing from 20
        // to 30, those from 30 on go to 40.
        _textureAtlas->moveQuadsFromIndex(start + oldTotal, start + newTotal);
        _textureAtlas->increaseTotalQuadsWith(newTotal - oldTotal);
    } else if (newTotal < oldTotal) {
        // Cuts the tail off the run: at 10, shrinking from 20 to 5 removes 15 quads from 15 on.
        // The slots freed behind the last quad are then blanked, so no old particles are left
        // there.
        _textureAtlas->removeQuadsAtIndex(start + newTotal, oldTotal - newTotal);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), oldTotal - newTotal);
    }
    // The whole run is blanked, kept slots included, so nothing shows in it until the child writes
    // its quads again.
    _textureAtlas->fillWithEmptyQuadsFromIndex(start, newTotal);
    _textureAtlas->getQuads();  // marks the atlas dirty
    return true;
}

// Moves the child behind those of the same z order and its quads along with it. If its place in
// the list stays the same, only the z order is stored.
void ParticleBatchNode::reorderChild(Node* aChild, int zOrder) {
    if (aChild == nullptr || zOrder == aChild->getLocalZOrder()) return;
    auto* child = dynamic_cast<ParticleSystem*>(aChild);
    if (child != nullptr && !_children.empty()) {
        const ssize_t oldIndex = _children.getIndex(aChild);
        ssize_t newIndex = 0;
        while (newIndex < _children.size() && _children.at(newIndex)->getLocalZOrder() <= zOrder) ++newIndex;
        // Strictly greater z orders than zOrder start at newIndex; the child itself leaves
        // its place first.
        if (oldIndex >= 0 && oldIndex < newIndex) --newIndex;
        // With orders 0, 1, 2, moving the first child to order 1 finds newIndex 2, which becomes 1
        // because its own place falls away.
        if (oldIndex >= 0 && oldIndex != newIndex) {
            // Held across the erase, which may drop the list's reference, the last one.
            aChild->retain();
            _children.erase(oldIndex);
            _children.insert(newIndex, aChild);
            aChild->release();

            // The old index must be read before the recompute overwrites it, as the quads still
            // lie there. With runs of 10 and 20, moving the first child last takes its quads from
            // 0 to 20.
            const int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            const int newAtlasIndex = child->getAtlasIndex();
            _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), newAtlasIndex);
            child->updateWithNoTime();
        }
    }
    aChild->_setLocalZOrder(zOrder);
}

// Closes the gap the child leaves. With runs of 10, 20 and 30, removing the middle one takes out
// quads 10 to 29, blanks the 20 slots from 40 on and brings the last child's index from 30 to 10.
void ParticleBatchNode::removeChild(Node* aChild, bool cleanup) {
    if (aChild == nullptr || !_children.contains(aChild)) return;
    auto* child = static_cast<ParticleSystem*>(aChild);
    const int total = child->getTotalParticles();
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeQuadsAtIndex(child->getAtlasIndex(), total);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), total);
    }
    // Detached before Node lets go of it, since the child may be destroyed in that call.
    child->setBatchNode(nullptr);
    Node::removeChild(aChild, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || index >= _children.size()) return;
    removeChild(_children.at(index), doCleanup);
}

// The children are detached while the list still holds them. The atlas is then emptied in one go,
// with no run to shift.
void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
}

// Hides one particle by putting all four corners on one point, so its quad covers no area. The
// index counts from the start of the atlas, not of a child's run, and the slot stays in use.
void ParticleBatchNode::disableParticle(int particleIndex) {
    if (_textureAtlas == nullptr || particleIndex < 0 || particleIndex >= _textureAtlas->getTotalQuads()) return;
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0;
    quad.tr.vertices.x = quad.tr.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = 0;
    quad.bl.vertices.x = quad.bl.vertices.y = 0;
}

// ---- drawing ----

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    holdWhileRecording(renderer, this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Drawn while the batch's own transform is on top of the stack; the pop then restores the
    // matrix for the nodes after it.
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    GLProgram* program = getGLProgram();
    if (renderer == nullptr || program == nullptr) return;
    // The renderer is given only the command's address, so the command is a member and not a local
    // that would be gone when draw returns.
    _batchCommand.init(_globalZOrder, program, _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

}  // namespace stage

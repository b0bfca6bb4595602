/*
 * Packs the quads of a whole subtree of sprites into one texture atlas, so that a single batch
 * command draws them. A sprite added through addChild has its texture checked, and its subtree's
 * quads go at the end of the atlas; a dirty flag puts off the ordering until the next visit.
 * Sorting then walks the tree in drawing order and swaps quads and descendants into place
 * together. Drawing refreshes the quads through the children's updateTransform and hands the atlas
 * to the renderer. The descendant list holds plain pointers, so sprites are detached while the
 * node still holds its children.
 */
#include "stage/scene/SpriteBatchNode.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <new>

namespace stage {

namespace {

const char* const kEtcBatchProgramKey = "ShaderPositionTextureColor_etc";

// Sprites in the subtree of `sprite` (itself included) that would enter the atlas.
ssize_t countSprites(Sprite* sprite) {
    // A child that is not a sprite is skipped with everything under it, just as
    // appendChildUnchecked skips it, so the count equals the number of quads that will be
    // inserted.
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) count += countSprites(childSprite);
    }
    return count;
}

// The next atlas capacity: one third more, but no further than the atlas allows.
ssize_t grownCapacity(const TextureAtlas* atlas) {
    const ssize_t capacity = atlas->getCapacity();
    const ssize_t ceiling = atlas->getMaxCapacity();
    // From 29 this gives (116 + 4) / 3 = 40, and from 40 it gives 54. The added 4 lets a capacity
    // of 0 grow to 1 instead of staying at 0.
    ssize_t next = (capacity * 4 + 4) / 3;
    // At the ceiling itself the clamp is skipped, so the result lies above it. Clamping there
    // would return the current capacity, and the callers' loops could ask for the same size again
    // and again.
    if (next > ceiling && capacity < ceiling) next = ceiling;
    return next;
}

// Null maps to 0, so a sprite without a texture matches a batch without one.
GLuint nameOf(Texture2D* texture) {
    return texture != nullptr ? texture->getName() : 0;
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch != nullptr && batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    // Reached with null when the allocation failed, which delete accepts, or with a batch whose
    // init returned false.
    delete batch;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch != nullptr && batch->initWithFile(fileImage, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode::SpriteBatchNode() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch (retained elsewhere) must not keep pointing at it or
    // at its atlas; the children are still held here, so every descendant is alive.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    if (_textureAtlas != nullptr) _textureAtlas->release();
}

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return false;
    // The pool keeps the empty texture alive through initWithTexture and drops this method's own
    // reference later. The capacity of 0 passed on turns into DEFAULT_CAPACITY there.
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Texture2D* texture = addImageToCurrentCache(fileImage);
    if (texture == nullptr) {
        log("SpriteBatchNode: cannot load image '%s'", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    _blendFunc = texture != nullptr && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (capacity == 0) capacity = DEFAULT_CAPACITY;
    // The new atlas is complete before the old one is released, so when this fails on a batch that
    // already has an atlas, that atlas stays in place.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr || !atlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: cannot make an atlas of %ld quads", static_cast<long>(capacity));
        if (atlas != nullptr) atlas->release();
        return false;
    }
    if (_textureAtlas != nullptr) _textureAtlas->release();
    _textureAtlas = atlas;

    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));

    GLProgramState* state = nullptr;
    if (texture != nullptr && texture->isUseETCTexture()) {
        state = GLProgramState::getOrCreateWithGLProgramName(kEtcBatchProgramKey);
        // Scripts add this program; without it the batch draws with the ordinary one.
        if (state == nullptr) log("SpriteBatchNode: no program '%s' for an ETC texture", kEtcBatchProgramKey);
    }
    // Covers both the ordinary texture and the ETC texture whose program was not found.
    if (state == nullptr)
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    setGLProgramState(state);
    return true;
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == _textureAtlas) return;
    // Retaining before releasing keeps the new atlas alive even if the old one held the last other
    // reference to it. Descendants and their atlas indices are left as they are, so the new atlas
    // has to hold its quads in that same order.
    if (textureAtlas != nullptr) textureAtlas->retain();
    if (_textureAtlas != nullptr) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // The switch goes one way: a premultiplied texture leaves _blendFunc alone, so a function
    // chosen through setBlendFunc survives such a texture but is replaced when the texture is
    // missing or not premultiplied.
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// ---- children ----

namespace {

// The child as a sprite on the batch's texture, or null (with a log line).
Sprite* acceptableChild(Node* child, Texture2D* batchTexture) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: only sprites can be added");
        return nullptr;
    }
    // GL names are compared, not pointers, so two Texture2D objects with the same name count as
    // one texture.
    if (nameOf(sprite->getTexture()) != nameOf(batchTexture)) {
        log("SpriteBatchNode: a sprite must use the batch's texture");
        return nullptr;
    }
    return sprite;
}

}  // namespace

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (child == nullptr) return;
    Sprite* sprite = acceptableChild(child, getTexture());
    // The atlas comes first: if it cannot take the whole subtree, the child never enters the node.
    // The z order plays no part yet, as the quads go at the end and sortAllChildren moves them
    // later.
    if (sprite == nullptr || !appendChild(sprite)) return;
    Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (child == nullptr) return;
    Sprite* sprite = acceptableChild(child, getTexture());
    if (sprite == nullptr || !appendChild(sprite)) return;
    Node::addChild(child, zOrder, name);
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (child == nullptr || child->getLocalZOrder() == zOrder) return;
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    // Membership in _children is what makes the static_cast below valid, since the ways in take
    // sprites.
    if (child == nullptr || !_children.contains(child)) return;
    // This must precede Node::removeChild, which may drop the last reference to the sprite while
    // _descendants still points at it.
    removeSpriteFromAtlas(static_cast<Sprite*>(child));
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    if (index < 0 || index >= _children.size()) return;
    removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The sprites are detached while the node still holds its children; after the next call these
    // pointers may dangle, and the list is then cleared without being read.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderBatch(bool reorder) {
    _reorderChildDirty = reorder;
}

bool SpriteBatchNode::ensureRoomFor(ssize_t extra) {
    if (_textureAtlas == nullptr) return false;
    // With 28 quads in use, a capacity of 29 and 15 extra, 43 are needed: the loop grows the atlas
    // to 40, then to 54, and stops.
    const ssize_t needed = _textureAtlas->getTotalQuads() + extra;
    while (_textureAtlas->getCapacity() < needed) {
        if (!_textureAtlas->resizeCapacity(grownCapacity(_textureAtlas))) return false;
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr) return false;
    // Room for the whole subtree is secured up front, so the recursive append cannot run out
    // halfway and leave a sprite in the batch without its children.
    const ssize_t needed = countSprites(sprite);
    if (!ensureRoomFor(needed)) {
        log("SpriteBatchNode: the atlas cannot grow to hold %ld more quads", static_cast<long>(needed));
        return false;
    }
    appendChildUnchecked(sprite);
    return true;
}

void SpriteBatchNode::appendChildUnchecked(Sprite* sprite) {
    // Parents go in before their children whatever the z order, so the order is provisional until
    // sortAllChildren runs.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // The index comes from _descendants but is used on the atlas too, so both must have the same
    // length here. With 5 sprites present, a sprite with two sprite children takes 5 and the
    // children take 6 and 7.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChildUnchecked(childSprite);
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // A sprite of another batch, or of none, ends the walk here, and its children are not looked
    // at.
    if (sprite == nullptr || sprite->getBatchNode() != this) return;
    // Read before the sprite is detached, and afresh for each sprite of the recursion, because
    // removing a parent has already moved the indices of the descendants after it.
    const ssize_t index = sprite->getAtlasIndex();
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) _textureAtlas->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Every later descendant moves down one place. Removing index 2 of five turns 3 and 4 into
        // 2 and 3, in step with the quads.
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

// ---- sorting ----

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // The stable sort keeps children that compare equal in their present order, and a list already
    // in order skips the sort.
    if (!std::is_sorted(_children.begin(), _children.end(), nodeComparisonLess))
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    if (!_children.empty()) {
        // Each child's own list must be in order before the numbering below, because
        // updateAtlasIndex expects the negative z orders at the front.
        for (Node* child : _children) child->sortAllChildren();
        ssize_t index = 0;
        // Every child entered through addChild or addSpriteWithoutQuad, so it is a sprite.
        for (Node* child : _children) updateAtlasIndex(static_cast<Sprite*>(child), &index);
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
    // Slots below *curIndex are final, so the sprite is swapped into the current slot and
    // whichever sprite stood there takes its old one, to be placed when the walk reaches it. The
    // old index must be read before it is overwritten.
    auto place = [&] {
        const ssize_t oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*curIndex);
        sprite->setOrderOfArrival(0);
        if (oldIndex != *curIndex) swap(oldIndex, *curIndex);
        (*curIndex)++;
    };

    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place();
        return;
    }
    // Children with negative z draw before their parent, the others after it. Starting at 4 with
    // children of z -1 and 2, the first child gets 4, the sprite 5 and the second child 6. A child
    // that is not a sprite takes no index, but its z can still trigger the parent's placing.
    bool needNewIndex = true;
    if (children.front()->getLocalZOrder() >= 0) {
        place();
        needNewIndex = false;
    }
    for (Node* child : children) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (needNewIndex && child->getLocalZOrder() >= 0) {
            place();
            needNewIndex = false;
        }
        if (childSprite != nullptr) updateAtlasIndex(childSprite, curIndex);
    }
    // Still unplaced means that all the children have negative z, so the sprite comes last.
    if (needNewIndex) place();
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(_descendants.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) return;
    const ssize_t total = _textureAtlas->getTotalQuads();
    // The descendant list can be longer than the atlas, as addSpriteWithoutQuad adds no quad; then
    // just the list entries are exchanged.
    if (oldIndex < total && newIndex < total) {
        V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
        std::swap(quads[oldIndex], quads[newIndex]);
    }
    // Only the displaced sprite is renumbered. The one moving to newIndex must get its index from
    // the caller, as place() does beforehand.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index) {
    if (parent == nullptr) return index;
    // Two passes over the children make this independent of their sorting. From index 10 with
    // children of z 0 and -1, the second child gets 10, the parent 11, the first child 12, and 13
    // is returned. No quad or list entry moves.
    for (Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getLocalZOrder() < 0) index = rebuildIndexInOrder(sprite, index);
    }
    parent->setAtlasIndex(index);
    index++;
    for (Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getLocalZOrder() >= 0) index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    // Follows the last child at each level and stops at a leaf or where the last child is not a
    // sprite. Null gives 0.
    while (sprite != nullptr && !sprite->getChildren().empty()) {
        auto* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (last == nullptr) break;
        sprite = last;
    }
    return sprite != nullptr ? sprite->getAtlasIndex() : 0;
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    while (sprite != nullptr && !sprite->getChildren().empty()) {
        auto* first = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (first == nullptr) break;
        sprite = first;
    }
    return sprite != nullptr ? sprite->getAtlasIndex() : 0;
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    if (sprite == nullptr || sprite->getParent() == nullptr) return 0;
    Node* parent = sprite->getParent();
    const Vector<Node*>& siblings = parent->getChildren();
    // A sprite missing from its parent's list is placed as a first child.
    const ssize_t childIndex = std::max<ssize_t>(siblings.getIndex(sprite), 0);
    Sprite* prev = childIndex > 0 ? dynamic_cast<Sprite*>(siblings.at(childIndex - 1)) : nullptr;

    // Directly under the batch there is no parent quad to stay before or after, so z is not
    // consulted: the sprite follows the whole subtree of its previous sibling.
    if (parent == this) return prev == nullptr ? 0 : highestAtlasIndexInChild(prev) + 1;

    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (parentSprite == nullptr) return 0;
    // With the parent at 5, a first child of negative z takes 5, the parent's own slot, and any
    // other takes 6. A previous sibling that is not a sprite counts as none.
    if (prev == nullptr) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // Siblings on the same side of the parent follow one another: if the previous subtree ends at
    // 8, the result is 9. Otherwise the sprite is the first one after the parent's quad.
    if ((prev->getLocalZOrder() < 0 && z < 0) || (prev->getLocalZOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(prev) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

// ---- atlas management ----

bool SpriteBatchNode::increaseAtlasCapacity() {
    // From 29 this asks for 30 * 4 / 3 = 40. The atlas's maximum is not consulted here, unlike in
    // grownCapacity, and an atlas must exist.
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    if (!_textureAtlas->resizeCapacity(quantity)) {
        log("SpriteBatchNode: cannot grow the atlas to %ld quads", static_cast<long>(quantity));
        return false;
    }
    return true;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (sprite == nullptr) return;
    if (index < 0) {
        log("SpriteBatchNode: no quad can go at %ld", static_cast<long>(index));
        return;
    }
    // The atlas must both reach the index and have a free slot: with 29 quads in 29 slots, even
    // index 0 needs growth first.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        if (!_textureAtlas->resizeCapacity(grownCapacity(_textureAtlas))) {
            log("SpriteBatchNode: the atlas cannot grow to take a quad at %ld", static_cast<long>(index));
            return;
        }
    }
    // Quads stay contiguous: with 10 in use, index 10 appends and 12 is refused.
    if (index > _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode: a quad at %ld would leave a gap after %ld quads", static_cast<long>(index),
            static_cast<long>(_textureAtlas->getTotalQuads()));
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    if (!_textureAtlas->insertQuad(&sprite->getQuad(), index)) {
        sprite->setBatchNode(nullptr);
        return;
    }
    sprite->setDirty(true);
    // Called here because the sprite joins neither _children nor _descendants, so the loop in draw
    // does not reach it.
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    if (child == nullptr) return this;
    child->setAtlasIndex(z);
    // Keeps the list ordered by atlas index: among 0, 3 and 7, a z of 5 goes before 7. Later
    // indices are not shifted. The dirty flag is cleared below because a sort would renumber these
    // sprites consecutively from 0.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // The qualified call bypasses this class's addChild, which would check the texture and append
    // a quad.
    Node::addChild(child, z, tag);
    // Such children come in order and are not sorted lazily.
    _reorderChildDirty = false;
    return this;
}

// ---- drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden batch returns before sorting, so a pending reorder waits until it is visible again.
    if (!_visible) return;
    holdWhileRecording(renderer, this);
    // Must come before draw, since the order of the quads in the atlas is the drawing order.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        prefetchChildAhead(_children, i);
        _children.at(i)->updateTransform();
    }
    GLProgram* program = getGLProgram();
    // Without a renderer or program the quads have still been refreshed, but nothing is queued.
    if (renderer == nullptr || program == nullptr) return;
    _batchCommand.init(_globalZOrder, program, _blendFunc, _textureAtlas, transform);
    // The renderer is given a pointer, so the command is a member that outlives this call, and the
    // batch must stay alive until the renderer is done with it.
    renderer->addCommand(&_batchCommand);
}

}  // namespace stage

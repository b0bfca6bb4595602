/*
 * Draws a skeleton's region attachments as textured quads and manages the node's hold on the
 * shared skeleton data. Construction acquires that data from the cache and builds a skeleton
 * instance of the node's own; when loading fails, _skeleton stays null, which update, draw and
 * getBoundingBox test for. In a frame, draw only queues a command, and onDraw, run from it, walks
 * the slots in draw order and gathers quads per atlas page. The gathering happens in atlases that
 * getTextureAtlas makes on first use and the destructor releases.
 */
#include "stage/spine/Skeleton.h"

#include "stage/foundation/Log.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Director.h"
#include "stage/spine/SkeletonDataCache.h"
#include "stage/spine/SkeletonHooks.h"

#include <algorithm>
#include <cfloat>

namespace spine {

using stage::BlendFunc;
using stage::TextureAtlas;

// A constructor cannot return a failure, so isLoaded is asked afterwards and a node without a
// skeleton is dropped here.
Skeleton* Skeleton::createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale) {
    auto* node = new Skeleton(skeletonDataFile, atlasFile, scale);
    if (!node->isLoaded()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

// Each early return leaves _skeleton null, the mark of a failed load. initialize comes first, so
// even such a node has its program state.
Skeleton::Skeleton(const char* skeletonDataFile, const char* atlasFile, float scale) {
    initialize();
    if (skeletonDataFile == nullptr || atlasFile == nullptr) return;
    // Resolved before the acquire, since the scale is part of the cache key: at a content scale
    // factor of 2, a scale of 0 becomes 0.5 and shares its entry with a caller who passes 0.5.
    if (scale == 0) scale = 1 / stage::Director::getInstance()->getContentScaleFactor();
    const SharedSkeletonData shared = acquireSkeletonData(skeletonDataFile, atlasFile, scale);
    if (shared.data == nullptr) return;
    _atlas = shared.atlas;
    _skeleton = spSkeleton_create(shared.data);
    _rootBone = _skeleton->root;
    // Records that the acquire succeeded, so that the destructor gives back exactly one use.
    _ownsSkeletonData = true;
}

Skeleton::~Skeleton() {
    // The data and the atlas go with the last node holding them.
    for (const auto& pageAtlas : _pageAtlases) pageAtlas.second->release();
    if (_ownsSkeletonData && _skeleton) releaseSkeletonData(_skeleton->data);
    spSkeleton_dispose(_skeleton);
}

void Skeleton::initialize() {
    setOpacityModifyRGB(true);
    setGLProgramState(stage::GLProgramState::getOrCreateWithGLProgramName(stage::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

// Updates are scheduled only between entering and leaving the scene, so a node outside it stands
// still.
void Skeleton::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Skeleton::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

// Time alone advances here; SkeletonAnimation overrides this to apply its tracks and recompute the
// world transforms as well.
void Skeleton::update(float dt) {
    if (_skeleton) spSkeleton_update(_skeleton, dt * _timeScale);
}

// The command is a member because the renderer is given its address. The lambda copies the
// transform and flags but holds a bare this, so the node must still exist when the command runs.
void Skeleton::draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) {
    if (_skeleton == nullptr || renderer == nullptr) return;
    _drawCommand.init(_globalZOrder);
    _drawCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_drawCommand);
}

// Follows attachment, region, page and shared atlas in turn; a null on the way means there is
// nothing to draw from. From the shared atlas only the texture is taken.
TextureAtlas* Skeleton::getTextureAtlas(spRegionAttachment* attachment) const {
    const auto* region = static_cast<const spAtlasRegion*>(attachment->rendererObject);
    const spAtlasPage* page = region ? region->page : nullptr;
    const auto* pageAtlas = page ? static_cast<const TextureAtlas*>(page->rendererObject) : nullptr;
    if (pageAtlas == nullptr) return nullptr;
    // The page's atlas is shared with every node of these files: each node fills and
    // uploads quads of its own, so that no buffer is written again while a draw of another
    // node still reads it.
    for (const auto& [known, atlas] : _pageAtlases)
        if (known == page) return atlas;
    TextureAtlas* atlas = TextureAtlas::createWithTexture(pageAtlas->getTexture(), kPageAtlasCapacity);
    if (atlas == nullptr) return nullptr;
    // The list holds plain pointers, so this reference is what keeps the atlas alive until the
    // destructor's release.
    atlas->retain();
    _pageAtlases.emplace_back(page, atlas);
    return atlas;
}

// Premultiplied texels already carry their alpha, so the source factor must be ONE; multiplying by
// alpha again would darken soft edges. A null atlas or texture counts as not premultiplied.
void Skeleton::setFittedBlendingFunc(TextureAtlas* atlas) {
    const BlendFunc& fitted = atlas && atlas->getTexture() && atlas->getTexture()->hasPremultipliedAlpha()
                                  ? BlendFunc::ALPHA_PREMULTIPLIED
                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    stage::GL::blendFunc(fitted.src, fitted.dst);
}

namespace {

// The slot's region attachment when it can be drawn: it has one and its bone exists.
spRegionAttachment* drawableRegion(const spSlot* slot) {
    if (slot == nullptr || slot->bone == nullptr || slot->attachment == nullptr ||
        slot->attachment->type != SP_ATTACHMENT_REGION)
        return nullptr;
    // The cast rests on the type test above. Drawing, outlines and bounds all go through this
    // function, so they agree on which slots count.
    return reinterpret_cast<spRegionAttachment*>(slot->attachment);
}

// Emptying after the draw lets the next batch start at index 0 and keeps these quads from being
// drawn twice.
void flushAtlas(TextureAtlas* atlas) {
    atlas->drawQuads();
    atlas->removeAllQuads();
}

}  // namespace

// Slots overlap, so their order must survive batching: only neighbours in draw order share a
// batch. Slots on pages A, A, B, A give three draws, of two, one and one quads. A batch also ends
// when the slot's additive flag changes or its atlas is full.
void Skeleton::onDraw(const stage::Mat4& transform, uint32_t) {
    if (_skeleton == nullptr) return;
    stage::GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    stage::GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    const stage::Color3B& color = getDisplayedColor();
    // Overwritten from the node's displayed colour at each draw, so values set directly on the
    // skeleton do not last.
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;
    if (_premultipliedAlpha) {
        _skeleton->r *= _skeleton->a;
        _skeleton->g *= _skeleton->a;
        _skeleton->b *= _skeleton->a;
    }

    bool additive = false;
    TextureAtlas* previous = nullptr;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        spSlot* slot = _skeleton->drawOrder[i];
        spRegionAttachment* attachment = drawableRegion(slot);
        if (attachment == nullptr) continue;
        TextureAtlas* atlas = getTextureAtlas(attachment);
        if (atlas == nullptr) continue;  // its page has no image
        const bool slotAdditive = slot->data->additiveBlending != 0;
        if (slotAdditive != additive) {
            // Blend state holds for a whole draw call, so the quads gathered so far must go out
            // before it changes.
            if (previous) flushAtlas(previous);
            if (slotAdditive)
                stage::GL::blendFunc(_blendFunc.src, GL_ONE);
            else
                stage::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
            additive = slotAdditive;
        } else if (previous && atlas != previous) {
            flushAtlas(previous);
        }
        setFittedBlendingFunc(atlas);
        // With the starting capacity of 4, the fifth quad in a row first draws the four waiting,
        // then doubles the room to 8 for this and later frames. If growing fails, drawing stops
        // with no quads left pending, as another page's batch was flushed above.
        if (atlas->getTotalQuads() == atlas->getCapacity()) {
            flushAtlas(atlas);
            if (!atlas->resizeCapacity(atlas->getCapacity() * 2)) return;
        }
        // A premultiplied page blends with ONE: its quad colour must carry the alpha too, or
        // opacity and tint would not fade it.
        const bool premultiply = _premultipliedAlpha || (atlas->getTexture() && atlas->getTexture()->hasPremultipliedAlpha());
        // Written straight into the first free place of the atlas; the count is raised only
        // afterwards, and the dirty mark gets the changed quads uploaded.
        spRegionAttachment_updateQuad(attachment, slot, &atlas->getQuads()[atlas->getTotalQuads()], premultiply);
        atlas->setDirty(true);
        atlas->increaseTotalQuadsWith(1);
        previous = atlas;
    }
    // No later slot follows to trigger the flush of the last batch.
    if (previous) flushAtlas(previous);

    if (_debugSlots || _debugBones) drawDebug(transform);
}

// Corners and bones are in the skeleton's coordinates, so the node's transform is pushed for them
// and popped at the end, which gives later drawing its matrix back.
void Skeleton::drawDebug(const stage::Mat4& transform) {
    stage::Director* director = stage::Director::getInstance();
    director->pushMatrix(stage::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
    if (_debugSlots) {
        stage::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        stage::V3F_C4B_T2F_Quad quad;
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            spSlot* slot = _skeleton->drawOrder[i];
            spRegionAttachment* attachment = drawableRegion(slot);
            if (attachment == nullptr) continue;
            spRegionAttachment_updateQuad(attachment, slot, &quad, false);
            // Listed round the edge (bottom left, bottom right, top right, top left), so the
            // closed outline does not cross itself.
            const stage::Vec2 corners[4] = {
                stage::Vec2(quad.bl.vertices.x, quad.bl.vertices.y), stage::Vec2(quad.br.vertices.x, quad.br.vertices.y),
                stage::Vec2(quad.tr.vertices.x, quad.tr.vertices.y), stage::Vec2(quad.tl.vertices.x, quad.tl.vertices.y)};
            stage::DrawPrimitives::drawPoly(corners, 4, true);
        }
    }
    if (_debugBones) {
        glLineWidth(2);
        stage::DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            const float length = bone->data->length;
            // The bone's tip is its local point (length, 0) in world terms: a bone of length 10 at
            // (5, 5) with m00 = 0 and m10 = 1 ends at (5, 15).
            stage::DrawPrimitives::drawLine(stage::Vec2(bone->worldX, bone->worldY),
                                            stage::Vec2(bone->worldX + length * bone->m00, bone->worldY + length * bone->m10));
        }
        stage::DrawPrimitives::setPointSize(4);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            // The draw colour persists: the root's point is blue, the second green, and the later
            // ones stay green.
            if (i == 0)
                stage::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
            else if (i == 1)
                stage::DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
            stage::DrawPrimitives::drawPoint(stage::Vec2(bone->worldX, bone->worldY));
        }
    }
    director->popMatrix(stage::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Encloses the corners of the drawable regions, scaled and shifted by the node's scale and
// position; its rotation is not applied.
stage::Rect Skeleton::getBoundingBox() const {
    const stage::Vec2& position = getPosition();
    if (_skeleton == nullptr) return stage::Rect(position.x, position.y, 0, 0);
    // Reversed limits, so that the first corner replaces all four.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    const float scaleX = getScaleX(), scaleY = getScaleY();
    bool any = false;
    float vertices[8];
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const spSlot* slot = _skeleton->slots[i];
        const spRegionAttachment* attachment = drawableRegion(slot);
        if (attachment == nullptr) continue;
        spRegionAttachment_computeWorldVertices(attachment, _skeleton->x, _skeleton->y, slot->bone, vertices);
        for (int c = 0; c < 8; c += 2) {
            // Scaled before comparing, so a negative scale still gives a proper minimum: x from
            // -10 to 30 at scale -1 becomes -30 to 10. At scale 2 and position 100 the same
            // corners give a left edge of 80 and a width of 80.
            minX = std::min(minX, vertices[c] * scaleX);
            minY = std::min(minY, vertices[c + 1] * scaleY);
            maxX = std::max(maxX, vertices[c] * scaleX);
            maxY = std::max(maxY, vertices[c + 1] * scaleY);
        }
        any = true;
    }
    // Without a corner the limits are still reversed and would give a meaningless size.
    if (!any) return stage::Rect(position.x, position.y, 0, 0);
    return stage::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void Skeleton::setToSetupPose() {
    spSkeleton_setToSetupPose(_skeleton);
}

void Skeleton::setBonesToSetupPose() {
    spSkeleton_setBonesToSetupPose(_skeleton);
}

void Skeleton::setSlotsToSetupPose() {
    spSkeleton_setSlotsToSetupPose(_skeleton);
}

// Also false when the files failed to load.
bool Skeleton::setSkin(const char* skinName) {
    return _skeleton && spSkeleton_setSkinByName(_skeleton, skinName);
}

}  // namespace spine

/*
 * Draws nodes into a texture in two phases. While a frame is visited, begin and end push and pop
 * the matrix stacks and queue custom commands in a group; when the renderer runs them, onBegin,
 * onClear and onEnd make the GL calls with matrices that begin copied. The _open flag joins the
 * phases: end, the queued clears and the after-visit listener all test it, and begin sets it last.
 * Saves are queued too, one list entry each, unless the renderer is already drawing, when the
 * pixels are read at once.
 */
#include "stage/scene/RenderTexture.h"

#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/Utils.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/scene/Sprite.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace stage {

namespace {
// Asked once per node, at init: if true, a second texture is made, and its presence alone then
// selects the extra attach and clear in onBegin and newImage.
bool hasQcomExtension() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }
}  // namespace

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    auto* node = new (std::nothrow) RenderTexture();
    // A failed init may already have made GL objects. The destructor frees those whose names are
    // set, and deleting a null node does nothing.
    if (node && node->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height) {
    return create(width, height, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture::~RenderTexture() {
    // Freed between its begin and end (a render came between them): stop holding nodes.
    if (_open) {
        // Balances the beginHoldingVisited of begin, which end can no longer do.
        if (Renderer* renderer = currentRenderer()) renderer->endHoldingVisited();
    }
    // The listener's lambda holds a bare pointer to this node, so it must be gone before the node
    // is.
    if (_afterVisitListener && _eventDispatcher) _eventDispatcher->removeEventListener(_afterVisitListener);
    STAGE_SAFE_RELEASE(_afterVisitListener);
    STAGE_SAFE_RELEASE(_sprite);
    STAGE_SAFE_RELEASE(_textureCopy);
    // GL names stay 0 until generated, so a node whose init stopped early skips these calls.
    if (_FBO) glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBufffer) glDeleteRenderbuffers(1, &_depthRenderBufffer);
}

namespace {
// When the context's limit is not known yet.
constexpr int kFallbackMaxTextureSize = 16384;
}  // namespace

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format) {
    return initWithWidthAndHeight(width, height, format, 0);
}

// Takes points and allocates pixels. With a content scale of 2, 100 x 50 points give a 200 x 100
// pixel viewport, while _fullRect stays 100 x 50.
bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    if (width <= 0 || height <= 0) {
        log("RenderTexture: invalid size %d x %d\n", width, height);
        return false;
    }
    if (!Node::init()) return false;
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    // A size no texture can have is refused before anything is sized by it.
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    const float limit = static_cast<float>(maxTextureSize > 0 ? maxTextureSize : kFallbackMaxTextureSize);
    // Compared as floats, so a huge width times the scale cannot overflow an int before it is
    // refused.
    if (static_cast<float>(width) * scale > limit || static_cast<float>(height) * scale > limit) {
        log("RenderTexture: size %d x %d is larger than a texture can be\n", width, height);
        return false;
    }
    // Set before width and height are overwritten: this rectangle is in points, _fullviewPort
    // below is in pixels. onBegin relies on the ratio between the two.
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    // The cast drops fractions: 101 points at a scale of 1.5 are 151.5, stored as 151 pixels.
    width = static_cast<int>(static_cast<float>(width) * scale);
    height = static_cast<int>(static_cast<float>(height) * scale);
    _fullviewPort = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));

    // Creating the node may happen while another framebuffer is bound, so the binding is noted
    // here and put back before init returns.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    int powW = width;
    int powH = height;
    // Without support for other sizes, 200 x 100 is allocated as 256 x 128. Only the allocation
    // grows; pixelSize still names the 200 x 100 in use.
    if (!Configuration::getInstance()->supportsNPOT()) {
        powW = stNextPOT(width);
        powH = stNextPOT(height);
    }

    std::vector<unsigned char> data;
    try {
        // Zeros at four bytes a pixel, so the texture does not start with undefined contents. The
        // factors are widened before multiplying, as 32768 x 32768 x 4 is more than a 32-bit int
        // holds.
        data.assign(static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4, 0);
    } catch (const std::exception&) {  // out of memory, or more than a vector can hold
        log("RenderTexture: no memory for %d x %d pixels\n", powW, powH);
        return false;
    }
    _pixelFormat = format;
    _texture = new (std::nothrow) Texture2D();
    if (_texture == nullptr) return false;
    const Size pixelSize(static_cast<float>(width), static_cast<float>(height));
    _texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), _pixelFormat, powW, powH, pixelSize);

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    if (hasQcomExtension()) {
        _textureCopy = new (std::nothrow) Texture2D();
        if (_textureCopy)
            _textureCopy->initWithData(data.data(), static_cast<ssize_t>(data.size()), _pixelFormat, powW, powH,
                                       pixelSize);
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBufffer);
        // Uses the allocated size, not the used one, because OpenGL ES 2 wants all attachments of
        // a framebuffer to have the same dimensions.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, powW, powH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBufffer);
        // This packed format holds both depth and stencil, so one renderbuffer serves two
        // attachment points. With another format only depth is attached.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBufffer);
    }

    _texture->setAliasTexParameters();
    setSprite(Sprite::createWithTexture(_texture));
    _texture->release();
    if (_sprite) {
        // GL puts the first row of a rendered texture at the bottom, so the sprite is flipped to
        // show the picture upright.
        _sprite->setFlippedY(true);
        // Colours blended into the texture have already been weighted by their alpha; weighting
        // them again on screen would darken soft edges.
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    }

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    _autoDraw = false;
    if (_sprite) addChild(_sprite);

    if (_eventDispatcher) {
        // A begin left open when the frame has been visited is closed before it renders.
        _afterVisitListener = _eventDispatcher->addCustomEventListener(Director::EVENT_AFTER_VISIT, [this](EventCustom*) {
            // In a balanced frame end has already run and there is nothing to do. Otherwise the
            // missing end command and matrix pops are supplied here, ahead of rendering.
            if (!_open) return;
            log("RenderTexture: begin without end in this frame; closed after the visit\n");
            end();
        });
        // Retained so that the pointer is still valid when the destructor removes the listener.
        STAGE_SAFE_RETAIN(_afterVisitListener);
    }
    return _sprite != nullptr;
}

// Retains before releasing, so passing the current sprite again cannot destroy it in between. Null
// just lets the old one go.
void RenderTexture::setSprite(Sprite* sprite) {
    STAGE_SAFE_RETAIN(sprite);
    STAGE_SAFE_RELEASE(_sprite);
    _sprite = sprite;
}

// Only stores numbers that onBegin reads while rendering, so a call made after begin still affects
// that frame, and the last call before rendering wins.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// Overwrites the top of the projection stack, so callers keep a copy first: begin pushes the
// stack, onBegin saves to _oldProjMatrix.
void RenderTexture::applyWindowProjection() {
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size& texSize = _texture->getContentSizeInPixels();
    const Size window = director->getWinSizeInPixels();
    // For a window 800 pixels wide and a texture of 400 the ratio is 2, the bounds are -0.5 to 0.5
    // and x is scaled by 2. That makes up for the viewport being half as wide, so content keeps
    // its pixel size.
    const float widthRatio = window.width / texSize.width;
    const float heightRatio = window.height / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

void RenderTexture::begin() {
    if (_open) {
        log("RenderTexture: begin while already begun is ignored\n");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer == nullptr) return;
    dropFinishedSaves();
    Director* director = Director::getInstance();
    // Both pushes are undone by end. They let nodes visited in between work on entries of their
    // own.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Copied before applyWindowProjection changes the top. onBegin starts from this copy and
    // applies the window projection itself, unless _keepMatrix asks for the matrix as it was.
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (!_keepMatrix) applyWindowProjection();

    _groupCommand.init(_globalZOrder);
    // The group goes into the queue that is current now; only then is its own queue pushed, so the
    // begin command and whatever is visited next land inside it.
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
    // Set after the last early return, so callers can test _open to learn whether begin had a
    // renderer to queue into.
    _open = true;
    // Its commands and the nodes visited into it outlive a script that lets them go
    // before the frame renders.
    renderer->retainUntilRendered(this);
    renderer->beginHoldingVisited();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The zeros for depth and stencil are not cleared with, as only the colour bit is passed, but
    // they do replace the stored clear values, and the stored flags change too.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    // The values live in the node, not in the command. onClear reads them while rendering, so
    // setters called later in the same frame change a clear that is already queued.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    begin();
    if (!_open) return;
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this] { onClear(); };
    Director::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
    if (!_open) {
        log("RenderTexture: end without begin is ignored\n");
        return;
    }
    _open = false;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    // Added before popGroup, so that the framebuffer is restored from within the group, after the
    // nodes drawn into it.
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    renderer->endHoldingVisited();
    // Held again in case a render came between begin and end.
    renderer->retainUntilRendered(this);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    // The depth goes through a command and function of its own, so _clearFlags and the stored
    // colour stay as they were.
    setClearDepth(depthValue);
    begin();
    if (!_open) return;
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this] { onClearDepth(); };
    Director::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    GLint saved = 0;
    // The clear value is GL state shared with other drawing code, so it is put back after use. The
    // node's own _clearStencil is not touched.
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(saved);
}

// Runs while rendering, when the entries pushed by begin are long popped. The matrices are
// therefore loaded from the copies, and the ones replaced are kept for onEnd.
void RenderTexture::onBegin() {
    Director* director = Director::getInstance();
    _oldProjMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);
    if (!_keepMatrix) applyWindowProjection();

    const float viewportWidth = _fullviewPort.size.width;
    const float viewportHeight = _fullviewPort.size.height;
    // Equal origins, as init leaves them, give an offset of 0. With a full rectangle 400 wide at
    // 0, a viewport 800 wide and a texture origin of 100, x is (0 - 100) * 800 / 400 = -200, which
    // brings the part starting at 100 to the texture's left edge.
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * viewportWidth / _fullRect.size.width;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * viewportHeight / _fullRect.size.height;
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(viewportWidth),
               static_cast<GLsizei>(viewportHeight));

    // Read again at each run in place of the value from init, so onEnd returns to whatever target
    // was bound just before this group.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy) {
        // The colour clear hits the copy and leaves the real texture's pixels alone. The depth
        // buffer belongs to the framebuffer, so it is cleared whichever texture is attached.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
}

void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    director->setViewport();
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

// Swaps only the clear values whose bits are set and restores the same ones. With flags of 0, the
// initial value, nothing is cleared.
void RenderTexture::onClear() {
    GLfloat oldClearColor[4] = {0, 0, 0, 0};
    GLfloat oldDepthClearValue = 0;
    GLint oldStencilClearValue = 0;
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(_clearDepth);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(_clearStencil);
    }
    glClear(_clearFlags);
    if (_clearFlags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) glClearDepthf(oldDepthClearValue);
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) glClearStencil(oldStencilClearValue);
}

void RenderTexture::onClearDepth() {
    GLfloat oldDepthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepthClearValue);
}

// Does not walk the children: the sprite alone is visited for the screen, and the others are
// reached only through draw, which sends them into the texture.
void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    holdWhileRecording(renderer, this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    setOrderOfArrival(0);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Without auto-draw the texture changes only through explicit begin and end calls, and keeps
    // its contents between frames.
    if (!_autoDraw) return;
    begin();
    if (!_open) return;
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this] { onClear(); };
    renderer->addCommand(&_clearCommand);
    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows this very texture, and sampling a texture while rendering into it is
        // undefined in GL.
        if (child != _sprite) child->visit(renderer, transform, flags);
    }
    end();
}

// Reads through GL at once, so it sees what has been rendered so far, not commands still queued.
Image* RenderTexture::newImage(bool flipImage) {
    if (_texture == nullptr) return nullptr;
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0) return nullptr;
    // Pixels are read back as RGBA whatever _pixelFormat is: 100 x 50 gives rows of 400 bytes and
    // 20000 in all.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> read(rowBytes * static_cast<size_t>(height));
    std::vector<unsigned char> flipped;

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
    // Rows are written without padding, which the row offsets below count on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

    const unsigned char* data = read.data();
    if (flipImage) {
        flipped.resize(read.size());
        // Row 0 takes the last row read, since GL starts at the bottom. With a height of 3, rows
        // 0, 1, 2 come from 2, 1, 0.
        for (int row = 0; row < height; ++row)
            std::memcpy(&flipped[static_cast<size_t>(row) * rowBytes],
                        &read[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
        data = flipped.data();
    }
    auto* image = new (std::nothrow) Image();
    if (image && !image->initWithRawData(data, static_cast<ssize_t>(read.size()), width, height, 8, false)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, const SaveCallback& callback) {
    std::string lower = fileName;
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // outside ASCII can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Matches anywhere in the name, so "a.PNG" and "a.png.bak" both count. Other names pass false
    // for isRGBA whatever the caller asked.
    if (lower.find(".png") != std::string::npos) return saveToFile(fileName, Image::Format::PNG, isRGBA, callback);
    return saveToFile(fileName, Image::Format::JPG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format, bool isRGBA,
                               const SaveCallback& callback) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    FileUtils* files = FileUtils::getInstance();
    if (fileName.empty() || renderer == nullptr || files == nullptr) {
        log("RenderTexture: cannot save \"%s\"\n", fileName.c_str());
        return false;
    }
    const std::string fullpath = files->getWritablePath() + fileName;
    if (renderer->isRendering()) {
        // From a draw function or a save's callback: a command queued now would come
        // after the frame's walk and never run, so the texture is read now.
        const bool written = onSaveToFile(fullpath, isRGBA);
        if (callback) callback(this, fullpath, written);
        return true;
    }
    dropFinishedSaves();
    _saveRequests.emplace_back();
    // This reference is used when the frame renders. A std::list keeps it valid while other
    // requests are added or dropped.
    SaveRequest& request = _saveRequests.back();
    request.command.init(_globalZOrder);
    // The path and callback are captured by value, as the caller's arguments are gone by then; the
    // request is captured by reference so that its done flag can be set.
    request.command.func = [this, &request, fullpath, isRGBA, callback] {
        const bool written = onSaveToFile(fullpath, isRGBA);
        if (callback) callback(this, fullpath, written);
        // Only now: a begin from the callback drops the finished requests, and this one
        // (its command, the path the callback was handed) must outlive the callback.
        request.done = true;
    };
    renderer->addCommand(&request.command);
    renderer->retainUntilRendered(this);
    return true;
}

bool RenderTexture::onSaveToFile(const std::string& filename, bool isRGBA) {
    Image* image = newImage(true);
    const bool written = image != nullptr && image->saveToFile(filename, !isRGBA);
    if (image) image->release();
    if (!written) log("RenderTexture: failed to write \"%s\"\n", filename.c_str());
    return written;
}

// Requests still waiting to run are kept, because the renderer holds pointers to their commands.
void RenderTexture::dropFinishedSaves() {
    _saveRequests.remove_if([](const SaveRequest& request) { return request.done; });
}

}  // namespace stage

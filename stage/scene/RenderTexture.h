#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/platform/Image.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Node.h"

#include <GLES2/gl2.h>

#include <functional>
#include <list>
#include <string>

namespace stage {

class EventListenerCustom;
class Sprite;

// An off-screen render target: a framebuffer whose colour attachment is a texture,
// optionally with a depth (and stencil) buffer. Between begin and end, or every frame
// with auto-draw, nodes are drawn into the texture instead of the screen; a sprite the
// node owns shows the texture. begin, the clears and end only queue commands inside a
// group command of the node's own, so call them while a frame is being visited.
//
// An end without a begin is refused (logged); a begin still open when the director has
// visited the frame is closed then (logged), so the renderer's queues and the matrix
// stacks stay balanced. A second begin while one is open is refused (logged).
class RenderTexture : public Node {
public:
    // Called with the full path and whether the file was written, when a save has run.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    // w and h in points; depthStencilFormat 0: no depth buffer.
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat);
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format);
    static RenderTexture* create(int width, int height);

    RenderTexture() = default;
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    // At once, on whatever framebuffer is bound.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    // beginWithClear(r, g, b, a) then end().
    void clear(float r, float g, float b, float a);

    // The texture's pixels (RGBA8888 read back); flipImage: first row = top. The caller
    // owns the image; null without a texture.
    Image* newImage(bool flipImage = true);
    // Queues a save into the writable folder for when the frame is drawn; PNG when the
    // lower-cased name contains ".png", else JPEG. Each call writes its own file. Returns
    // false (logged) when nothing could be queued; the write's own result goes to
    // `callback` and a failed write is logged. Asked for while the frame renders (from a
    // draw function or a save's callback), the save is done at once, of what the texture
    // holds then.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, const SaveCallback& callback = nullptr);
    // `format` does not change the encoder, which follows the name.
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    Sprite* getSprite() const { return _sprite; }
    // Retained; the framebuffer stays attached to the first texture.
    void setSprite(Sprite* sprite);
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    const Rect& getFullRect() const { return _fullRect; }
    const Rect& getFullViewport() const { return _fullviewPort; }
    GLuint getFramebuffer() const { return _FBO; }

protected:
    struct SaveRequest {
        CustomCommand command;
        bool done = false;
    };

    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    bool onSaveToFile(const std::string& filename, bool isRGBA);
    // The projection that maps the whole window onto the texture.
    void applyWindowProjection();
    void dropFinishedSaves();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBufffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    // One command per save request, dropped once it has run.
    std::list<SaveRequest> _saveRequests;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;

    // Between begin and end in the current frame.
    bool _open = false;
    EventListenerCustom* _afterVisitListener = nullptr;
};

}  // namespace stage

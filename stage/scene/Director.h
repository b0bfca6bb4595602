#pragma once

#include "stage/foundation/Clock.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace stage {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class Texture2D;
class TextureCache;

// The three matrix stacks of the director.
enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The text "stage 3.2".
const char* stageVersion();

// The centre of the engine: owns the per-frame services (scheduler, action manager, event
// dispatcher, renderer, texture cache, console), keeps the stack of scenes, runs the frame,
// and holds the projection and matrix stacks. One per process, main thread only.
//
// Scene changes take effect at the start of the next drawn frame. The renderer and the
// texture cache are made in init and reached by the render commands, the texture atlas,
// the texture cache and sprite frames through the renderer services installed there. The
// console is owned here but built by its own area; until it is present the pointer stays
// null.
class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // Builds the director (a DisplayLinkDirector) on first use.
    static Director* getInstance();

    ~Director() override;
    virtual bool init();
    // Takes the frame interval, the statistics flag, the projection and the texture
    // settings from the configuration (init does this first).
    void setDefaultValues();

    // ---- services ----
    Scheduler* getScheduler() const { return _scheduler; }
    // Retains the new one and releases the old one; nothing when it is the current one.
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    TextureCache* getTextureCache() const { return _textureCache; }
    void destroyTextureCache();

    GLView* getOpenGLView() { return _openGLView; }
    // Takes the window size from the view's design resolution, restores the GL defaults and
    // enables the event dispatcher.
    void setOpenGLView(GLView* openGLView);

    Scene* getRunningScene() { return _runningScene; }
    // A node visited over the scene every frame (retained).
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Frees what the caches can rebuild (memory warnings).
    void purgeCachedData();

    // Caches of the areas above the director (the font caches of the text area) install
    // their purges here once they exist: `cachedData` runs first in purgeCachedData,
    // `director` where purgeDirector frees the caches (the view and the last frame drawn
    // are still there: the game host reads that frame back from it). Process-wide; either
    // may be null.
    using PurgeHook = void (*)();
    static void addPurgeHooks(PurgeHook cachedData, PurgeHook director);

    // ---- time and animation ----
    float getDeltaTime() const { return _deltaTime; }
    // The next frame then has delta time 0 and is skipped.
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    double getAnimationInterval() const { return _animationInterval; }
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One pass of the frame: runs what performInMainLoop queued, then purges after end(),
    // otherwise draws and drains the pool. Asked for while the frame renders (from a draw
    // function), a pass or a frame does nothing.
    virtual void mainLoop() = 0;
    bool isPaused() const { return _paused; }
    // Four frames a second, no scheduler updates, until resume().
    void pause();
    void resume();
    void drawScene();
    // The next pass of the main loop purges the director and destroys it.
    void end();
    // Any thread: fn runs on the main thread at the start of the main loop's next pass,
    // whether the director is paused or stopped (what steers the loop from another
    // thread goes this way). Functions queued by a running one wait for the next pass.
    void performInMainLoop(std::function<void()> fn);
    // Main thread: runs what performInMainLoop queued; each pass of the main loop starts so.
    void runMainLoopFunctions();

    // ---- scenes ----
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // ---- window ----
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // ---- statistics ----
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }

    // The statistics labels are character-map labels of the text area, above the
    // director; the text area installs how to make them in every program that links it
    // (StatsLabels). Without them the display counts frames but shows nothing.
    struct StatsLabelHooks {
        // An autoreleased label of `text` over the glyph texture, in cells of 12 x 32
        // pixels from "." (counted in pixels whatever the content scale); null on failure.
        Node* (*create)(const std::string& text, Texture2D* glyphs) = nullptr;
        // Replaces the text of a label made by `create`.
        void (*setString)(Node* label, const std::string& text) = nullptr;
    };
    // Process-wide. New hooks rebuild the labels of a director that has a view; the
    // hooks already installed change nothing.
    static void setStatsLabelHooks(const StatsLabelHooks& hooks);
    static const StatsLabelHooks& getStatsLabelHooks();

    // ---- projection and GL defaults ----
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    // The distance of the 3D camera from the z = 0 plane.
    float getZEye() const;
    void setViewport();
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);

    // ---- matrix stacks ----
    // Each stack always holds at least one matrix; popping the last one is the caller's error.
    void pushMatrix(MATRIX_STACK_TYPE type);
    // pushMatrix then loadMatrix in one step: every node visited does this.
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // top = top * mat
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // The projection top for 1, the texture top for 2, the model-view top otherwise.
    Mat4 getMatrix(MATRIX_STACK_TYPE type);
    // One identity matrix on each stack.
    void resetMatrixStack();

    // ---- coordinates (need a GL view) ----
    // Screen (origin top left, y down, design units) to scene (origin bottom left, y up).
    Vec2 convertToGL(const Vec2& point);
    Vec2 convertToUI(const Vec2& point);

    // The window size in points; the GL view sets it when its design resolution changes.
    void setWinSizeInPoints(const Size& size) { _winSizeInPoints = size; }
    // Rebuilds the statistics labels (content scale or design resolution changed).
    void createStatsLabel();

protected:
    Director() = default;

    void purgeDirector();
    void setNextScene();
    void showStats();
    void releaseStatsLabels();
    void calculateMPF();
    void calculateDeltaTime();
    // Whether the renderer is drawing the frame's queues, so that a frame or a pass of
    // the main loop asked for now must not run (the first such is logged).
    bool refusesWhileRendering();
    void initMatrixStack();
    // Null for a type outside the three.
    std::vector<Mat4>* matrixStackOf(MATRIX_STACK_TYPE type);

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _purgeDirectorInNextLoop = false;
    bool _loggedWhileRendering = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    double _animationInterval = 0;
    double _oldAnimationInterval = 0;

    bool _displayStats = false;
    float _accumDt = 0;
    float _frameRate = 0;
    // Character-map labels made through the installed StatsLabelHooks (retained).
    Node* _FPSLabel = nullptr;
    Node* _drawnBatchesLabel = nullptr;
    Node* _drawnVerticesLabel = nullptr;

    bool _paused = false;
    unsigned int _totalFrames = 0;
    unsigned int _frames = 0;
    float _secondsPerFrame = 0;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;  // held by the scene stack
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    ClockTime* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;

    Renderer* _renderer = nullptr;
    Console* _console = nullptr;

    std::mutex _mainLoopMutex;
    std::vector<std::function<void()>> _mainLoopFunctions;  // guarded by _mainLoopMutex
};

}  // namespace stage

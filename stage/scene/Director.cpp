#include "stage/scene/Director.h"

#include "stage/actions/ActionManager.h"
#include "stage/actions/AnimationCache.h"
#include "stage/actions/TransitionScene.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/math/Vec4.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/PlatformDirectorLink.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/TransferWorkers.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/renderer/GLDriverQuery.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramStateCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Console.h"
#include "stage/scene/DisplayLinkDirector.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/scene/StatsGlyphs.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <new>

namespace stage {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

const char* stageVersion() { return "stage 3.2"; }

namespace {

Director* s_sharedDirector = nullptr;

// The event classes see the running scene and the touch conversion through these.
Renderer* rendererOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getRenderer() : nullptr; }
Scheduler* schedulerOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getScheduler() : nullptr; }
TextureCache* textureCacheOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getTextureCache() : nullptr; }
Size winSizeOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getWinSize() : Size::ZERO; }

Node* runningSceneOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getRunningScene() : nullptr; }

Vec2 convertToGLByTheDirector(const Vec2& point) {
    return s_sharedDirector ? s_sharedDirector->convertToGL(point) : point;
}

// What the renderer reads from the director: its matrices, frame clock and scale.
Mat4 projectionOfTheDirector() {
    return s_sharedDirector ? s_sharedDirector->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;
}
Mat4 modelViewOfTheDirector() {
    return s_sharedDirector ? s_sharedDirector->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW) : Mat4::IDENTITY;
}
unsigned int totalFramesOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getTotalFrames() : 0; }
double animationIntervalOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getAnimationInterval() : 1.0 / 60; }
float contentScaleOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getContentScaleFactor() : 1.0f; }
void resetMatrixStackOfTheDirector() {
    if (s_sharedDirector) s_sharedDirector->resetMatrixStack();
}
// What grids change below the scene: the matrix stacks and the projection.
void pushMatrixOfTheDirector(int stack) {
    if (s_sharedDirector) s_sharedDirector->pushMatrix(static_cast<MATRIX_STACK_TYPE>(stack));
}
void popMatrixOfTheDirector(int stack) {
    if (s_sharedDirector) s_sharedDirector->popMatrix(static_cast<MATRIX_STACK_TYPE>(stack));
}
void loadMatrixOfTheDirector(int stack, const Mat4& matrix) {
    if (s_sharedDirector) s_sharedDirector->loadMatrix(static_cast<MATRIX_STACK_TYPE>(stack), matrix);
}
int projectionKindOfTheDirector() {
    return static_cast<int>(s_sharedDirector ? s_sharedDirector->getProjection() : Director::Projection::DEFAULT);
}
void setProjectionOfTheDirector(int kind) {
    if (s_sharedDirector) s_sharedDirector->setProjection(static_cast<Director::Projection>(kind));
}
Size winSizeInPixelsOfTheDirector() { return s_sharedDirector ? s_sharedDirector->getWinSizeInPixels() : Size::ZERO; }

// What the platform layer calls. These reach the director through getInstance, so they
// stay installed when it is destroyed and a later call makes a new one.
GLView* viewOfTheDirector() { return Director::getInstance()->getOpenGLView(); }
void drawSceneOfTheDirector() { Director::getInstance()->drawScene(); }
void mainLoopOfTheDirector() { Director::getInstance()->mainLoop(); }
// Between frames no director is made: one that has ended has nothing queued.
void mainLoopFunctionsOfTheDirector() {
    if (s_sharedDirector) s_sharedDirector->runMainLoopFunctions();
}
void designResolutionChangedForTheDirector(const Size& designSize) {
    Director* director = Director::getInstance();
    director->setWinSizeInPoints(designSize);
    director->createStatsLabel();
    director->setGLDefaultValues();
}
void dispatchEventByTheDirector(Event* event) {
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) dispatcher->dispatchEvent(event);
}

// The format images without a format of their own are uploaded in, and whether PVR
// version 2 images count as premultiplied. Unknown format names leave the default as is.
void applyTextureSettings(const Configuration& conf) {
    const std::string format = conf.getValue("stage.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (format == "rgba8888") Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (format == "rgba4444") Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (format == "rgba5551") Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Texture2D::PVRImagesHavePremultipliedAlpha(
        conf.getValue("stage.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

bool isTransition(Scene* scene) { return dynamic_cast<TransitionScene*>(scene) != nullptr; }

// The console that log lines go to; any thread may log. It is read only inside a console
// call of stage::log, which the director's end waits for (setLogConsole) before the
// console goes.
std::atomic<Console*> g_logConsole{nullptr};

void logToConsole(const char* line) {
    if (Console* console = g_logConsole.load()) console->log(line);
}

}  // namespace

// ---- creation and services ----

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();
    _animationInterval = 1.0 / conf->getValue("stage.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval;
    _displayStats = conf->getValue("stage.display_fps", Value(false)).asBool();
    const std::string projection = conf->getValue("stage.gl.projection", Value("3d")).asString();
    if (projection == "3d") _projection = Projection::_3D;
    else if (projection == "2d") _projection = Projection::_2D;
    else if (projection == "custom") _projection = Projection::CUSTOM;
    applyTextureSettings(*conf);
}

bool Director::init() {
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _scenesStack.reserve(15);
    _accumDt = 0;
    _frameRate = 0;
    _FPSLabel = _drawnBatchesLabel = _drawnVerticesLabel = nullptr;
    _totalFrames = _frames = 0;
    _lastUpdate = new ClockTime();
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = new (std::nothrow) Scheduler();
    // Actions advance before every other update.
    _actionManager = new (std::nothrow) ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    // Nothing is dispatched until there is a view to take input from.
    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _eventDispatcher->setEnabled(false);

    _eventAfterDraw = new (std::nothrow) EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new (std::nothrow) EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new (std::nothrow) EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new (std::nothrow) EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    _textureCache = new (std::nothrow) TextureCache();
    initMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    _console = new (std::nothrow) Console();
    g_logConsole.store(_console);
    setLogConsole(logToConsole);

    RendererServices services;
    services.renderer = rendererOfTheDirector;
    services.scheduler = schedulerOfTheDirector;
    services.winSize = winSizeOfTheDirector;
    services.textureCache = textureCacheOfTheDirector;
    setRendererServices(services);

    DirectorLink link;
    link.projectionMatrix = projectionOfTheDirector;
    link.modelViewMatrix = modelViewOfTheDirector;
    link.totalFrames = totalFramesOfTheDirector;
    link.animationInterval = animationIntervalOfTheDirector;
    link.contentScaleFactor = contentScaleOfTheDirector;
    link.resetMatrixStack = resetMatrixStackOfTheDirector;
    link.pushMatrix = pushMatrixOfTheDirector;
    link.popMatrix = popMatrixOfTheDirector;
    link.loadMatrix = loadMatrixOfTheDirector;
    link.projection = projectionKindOfTheDirector;
    link.setProjection = setProjectionOfTheDirector;
    link.winSizeInPixels = winSizeInPixelsOfTheDirector;
    setDirectorLink(link);

    DirectorHooks::setRunningSceneGetter(runningSceneOfTheDirector);
    DirectorHooks::setConvertToGL(convertToGLByTheDirector);

    PlatformDirectorLink platformLink;
    platformLink.openGLView = viewOfTheDirector;
    platformLink.drawScene = drawSceneOfTheDirector;
    platformLink.mainLoop = mainLoopOfTheDirector;
    platformLink.runMainLoopFunctions = mainLoopFunctionsOfTheDirector;
    platformLink.designResolutionChanged = designResolutionChangedForTheDirector;
    platformLink.dispatchEvent = dispatchEventByTheDirector;
    setPlatformDirectorLink(platformLink);
    return true;
}

Director::~Director() {
    // The console's thread hands work to the scheduler and the director: it ends before
    // they go (a director released without being purged).
    if (_console) _console->stop();
    // What the renderer holds for commands that never rendered goes while the services
    // its destructors use are all still here.
    if (_renderer) _renderer->clean();
    releaseStatsLabels();
    STAGE_SAFE_RELEASE(_runningScene);
    STAGE_SAFE_RELEASE(_notificationNode);
    STAGE_SAFE_RELEASE(_scheduler);
    STAGE_SAFE_RELEASE(_actionManager);

    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;

    delete _renderer;
    _renderer = nullptr;
    destroyTextureCache();
    if (_console) {
        // Lines logged from here on do not reach it, and those on their way to it have
        // arrived once setLogConsole returns: no thread still holds it.
        if (g_logConsole.load() == _console) {
            setLogConsole(nullptr);
            g_logConsole.store(nullptr);
        }
        _console->release();
        _console = nullptr;
    }

    STAGE_SAFE_RELEASE(_eventDispatcher);
    delete _lastUpdate;
    Configuration::destroyInstance();

    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
        DirectorHooks::setRunningSceneGetter(nullptr);
        DirectorHooks::setConvertToGL(nullptr);
        setRendererServices(RendererServices());
        setDirectorLink(DirectorLink());
    }
}

void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler == scheduler) return;
    STAGE_SAFE_RETAIN(scheduler);
    STAGE_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager == actionManager) return;
    STAGE_SAFE_RETAIN(actionManager);
    STAGE_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher) return;
    STAGE_SAFE_RETAIN(dispatcher);
    STAGE_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::destroyTextureCache() {
    if (_textureCache == nullptr) return;
    _textureCache->waitForQuit();
    _textureCache->release();
    _textureCache = nullptr;
}

void Director::setOpenGLView(GLView* openGLView) {
    if (_openGLView == openGLView) return;

    // The view's context is current: the configuration asks it for the driver's facts.
    installGLDriverQuery();
    Configuration::getInstance()->gatherGPUInfo();

    STAGE_SAFE_RETAIN(openGLView);
    STAGE_SAFE_RELEASE(_openGLView);
    _openGLView = openGLView;
    // Forgetting the view leaves the rest as it was.
    if (!_openGLView) return;

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer) _renderer->initGLView();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

void Director::setNotificationNode(Node* node) {
    // Retain first: the new node may be the current one.
    STAGE_SAFE_RETAIN(node);
    STAGE_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
}

namespace {

struct PurgeHooks {
    Director::PurgeHook cachedData;
    Director::PurgeHook director;
};

std::vector<PurgeHooks>& purgeHooks() {
    static std::vector<PurgeHooks> hooks;
    return hooks;
}

}  // namespace

void Director::addPurgeHooks(PurgeHook cachedData, PurgeHook director) {
    purgeHooks().push_back({cachedData, director});
}

void Director::purgeCachedData() {
    // The bitmap-font configurations and the font atlases, through the text area's hooks.
    for (const PurgeHooks& hooks : purgeHooks())
        if (hooks.cachedData) hooks.cachedData();
    if (_openGLView) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        if (_textureCache) {
            _textureCache->removeUnusedTextures();
            log("%s\n", _textureCache->getCachedTextureInfo().c_str());
        }
    }
    if (FileUtils* files = FileUtils::getInstance()) files->purgeCachedEntries();
}

// ---- time and animation ----

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    // Four frames a second are enough while nothing moves.
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    setNextDeltaTimeZero(true);
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::performInMainLoop(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_mainLoopMutex);
    _mainLoopFunctions.push_back(std::move(fn));
}

void Director::runMainLoopFunctions() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_mainLoopMutex);
        functions.swap(_mainLoopFunctions);
    }
    for (const auto& function : functions) function();
}

void Director::calculateDeltaTime() {
    ClockTime now;
    if (!Clock::now(now)) {
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        // No upper clamp: a long stall gives one large step.
        const double seconds = static_cast<double>(now.seconds - _lastUpdate->seconds) +
                               static_cast<double>(now.microseconds - _lastUpdate->microseconds) / 1000000.0;
        _deltaTime = std::max(0.0f, static_cast<float>(seconds));
    }
    *_lastUpdate = now;
}

bool Director::refusesWhileRendering() {
    if (_renderer == nullptr || !_renderer->isRendering()) return false;
    if (!_loggedWhileRendering) {
        _loggedWhileRendering = true;
        log("Director: a frame asked for while the frame renders is skipped\n");
    }
    return true;
}

void Director::drawScene() {
    // From a draw function: its visit, clear and swap would land in the middle of the
    // frame being drawn.
    if (refusesWhileRendering()) return;
    calculateDeltaTime();
    // Nothing happens in a frame without time: no update, no switch, no drawing.
    if (_deltaTime < FLT_EPSILON) return;

    if (_openGLView) _openGLView->pollInputEvents();

    if (!_paused) {
        if (_scheduler) _scheduler->update(_deltaTime);
        if (_eventDispatcher) _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (_nextScene) setNextScene();

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        if (_eventDispatcher) _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats) showStats();

    if (_renderer) _renderer->render();

    if (_eventDispatcher) _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    _totalFrames++;

    if (_openGLView) _openGLView->swapBuffers();

    if (_displayStats) calculateMPF();
}

void Director::purgeDirector() {
    // First the console's thread, which hands what its clients send to the scheduler and
    // the director: none of it may run while the services go. Its clients get what is
    // already due to them (the answer of a director end among it).
    if (_console) _console->stop();
    if (_scheduler) _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);

    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    _scenesStack.clear();
    // Drawing queued for a frame that will not come: what it held goes now, while the
    // caches and the GL context its destructors use are still here.
    if (_renderer) _renderer->clean();
    // The network workers end with the game, after the scenes' exits (a request sent there
    // ends too): what they posted later would find the scheduler gone.
    TransferWorkers::end(TransferWorkers::kEndWait);

    stopAnimation();

    releaseStatsLabels();
    for (const PurgeHooks& hooks : purgeHooks())
        if (hooks.director) hooks.director();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    DrawPrimitives::free();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();
    destroyTextureCache();

    if (_openGLView) {
        // The view gives up the director's reference itself when it ends.
        _openGLView->end();
        _openGLView = nullptr;
    }

    release();
}

// ---- scenes ----

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: the scene is null");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene: the scene is null");
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: the scene is null");
        return;
    }
    if (scene == _nextScene) return;
    // With no scene to replace, the new one simply becomes the only scene.
    if (_scenesStack.empty()) {
        pushScene(scene);
        _sendCleanupToScene = true;
        return;
    }

    if (_nextScene) {
        if (_nextScene->isRunning()) _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::popScene() {
    // Popping an empty stack touches nothing.
    if (_scenesStack.empty()) return;

    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

void Director::popToSceneStackLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    ssize_t count = _scenesStack.size();
    if (level < 0 || level >= count) return;

    // The running scene exits at the switch, not here.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.popBack();
        --count;
    }
    while (count > level) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        _scenesStack.popBack();
        --count;
    }

    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::setNextScene() {
    const bool runningIsTransition = isTransition(_runningScene);
    const bool newIsTransition = isTransition(_nextScene);

    // A transition scene enters and exits the scenes it joins itself.
    if (!newIsTransition && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
    }

    if (_runningScene) _runningScene->release();
    _runningScene = _nextScene;
    _nextScene->retain();
    _nextScene = nullptr;

    // After a transition that handed over, its incoming scene is running already; a scene
    // that replaced a transition before its end is not, and is entered here.
    if (_runningScene && !(runningIsTransition && _runningScene->isRunning())) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---- window ----

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    createStatsLabel();
}

// ---- statistics ----

namespace {

const char* kStatsImageKey = "/st_fps_images";

Director::StatsLabelHooks& statsLabelHooks() {
    static Director::StatsLabelHooks hooks;
    return hooks;
}

// The counts the statistics last showed, process-wide. New labels show placeholders, so
// making them forgets these (no count equals kNotShown) and the next frame writes both.
constexpr unsigned long kNotShown = ~0ul;
unsigned long s_prevCalls = 0;
unsigned long s_prevVerts = 0;

}  // namespace

void Director::setStatsLabelHooks(const StatsLabelHooks& hooks) {
    StatsLabelHooks& current = statsLabelHooks();
    if (current.create == hooks.create && current.setString == hooks.setString) return;
    current = hooks;
    if (s_sharedDirector && s_sharedDirector->_openGLView) s_sharedDirector->createStatsLabel();
}

const Director::StatsLabelHooks& Director::getStatsLabelHooks() { return statsLabelHooks(); }

void Director::releaseStatsLabels() {
    STAGE_SAFE_RELEASE_NULL(_FPSLabel);
    STAGE_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    STAGE_SAFE_RELEASE_NULL(_drawnVerticesLabel);
}

void Director::createStatsLabel() {
    if (_FPSLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        releaseStatsLabels();
        if (_textureCache) _textureCache->removeTextureForKey(kStatsImageKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // The labels live from the first view on, and need the text area's hooks.
    const StatsLabelHooks& hooks = statsLabelHooks();
    if (!_openGLView || !_textureCache || !hooks.create || !hooks.setString) return;

    const Texture2D::PixelFormat format = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    Texture2D* texture = nullptr;
    auto* image = new Image();
    if (image->initWithImageData(st_fps_images_png, static_cast<ssize_t>(st_fps_images_len())))
        texture = _textureCache->addImage(image, kStatsImageKey);
    image->release();

    const float scale = 1.0f / _contentScaleFactor;
    auto make = [&](const char* text) -> Node* {
        Node* label = texture ? hooks.create(text, texture) : nullptr;
        if (label) {
            label->retain();
            label->setScale(scale);
        }
        return label;
    };
    _FPSLabel = make("00.0");
    _drawnBatchesLabel = make("000");
    _drawnVerticesLabel = make("00000");
    Texture2D::setDefaultAlphaPixelFormat(format);
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        log("Director: the statistics labels could not be made");
        releaseStatsLabels();
        return;
    }

    s_prevCalls = s_prevVerts = kNotShown;

    const float spacing = static_cast<float>(static_cast<int>(22.0f / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _drawnVerticesLabel->setPosition(Vec2(0, 2 * spacing) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0, spacing) + origin);
    _FPSLabel->setPosition(origin);
}

void Director::showStats() {
    _frames++;
    _accumDt += _deltaTime;
    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel || !_renderer) return;
    const StatsLabelHooks& hooks = statsLabelHooks();

    if (_accumDt > 0.1f) {
        _frameRate = static_cast<float>(_frames) / _accumDt;
        _frames = 0;
        _accumDt = 0;
        hooks.setString(_FPSLabel, StringUtils::format("%.1f / %.3f", _frameRate, _secondsPerFrame));
    }
    // What the renderer drew in the last frame (its counters restart when it renders).
    const auto calls = static_cast<unsigned long>(_renderer->getDrawnBatches());
    const auto verts = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (calls != s_prevCalls) {
        hooks.setString(_drawnBatchesLabel, StringUtils::format("GL calls:%6lu", calls));
        s_prevCalls = calls;
    }
    if (verts != s_prevVerts) {
        hooks.setString(_drawnVerticesLabel, StringUtils::format("GL verts:%6lu", verts));
        s_prevVerts = verts;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF() {
    ClockTime now;
    if (!Clock::now(now)) return;
    _secondsPerFrame = static_cast<float>(static_cast<double>(now.seconds - _lastUpdate->seconds) +
                                          static_cast<double>(now.microseconds - _lastUpdate->microseconds) / 1000000.0);
}

// ---- projection and GL defaults ----

float Director::getZEye() const { return _winSizeInPoints.height / 1.1566f; }

void Director::setViewport() {
    if (_openGLView) _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
    glClearColor(0, 0, 0, 1);
}

void Director::setAlphaBlending(bool on) {
    if (on) GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else GL::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setDepthTest(bool on) {
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
        case Projection::_2D: {
            Mat4 orthoMatrix;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            const float zeye = getZEye();
            Mat4 perspective;
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            Mat4 lookAt;
            Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                               Vec3(0.0f, 1.0f, 0.0f), &lookAt);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective);
            multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, lookAt);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        default:
            // Custom: the application keeps the matrices.
            break;
    }

    _projection = projection;
    GL::setProjectionMatrixDirty();
    if (_eventDispatcher) _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

// ---- matrix stacks ----

void Director::initMatrixStack() { resetMatrixStack(); }

std::vector<Mat4>* Director::matrixStackOf(MATRIX_STACK_TYPE type) {
    switch (type) {
        case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW: return &_modelViewMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION: return &_projectionMatrixStack;
        case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE: return &_textureMatrixStack;
    }
    return nullptr;
}

void Director::resetMatrixStack() {
    _modelViewMatrixStack.assign(1, Mat4::IDENTITY);
    _projectionMatrixStack.assign(1, Mat4::IDENTITY);
    _textureMatrixStack.assign(1, Mat4::IDENTITY);
}

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    if (stack) stack->push_back(stack->back());
}

void Director::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    if (stack) stack->push_back(mat);
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    // The last matrix stays: drawing code always reads a top.
    if (stack && stack->size() > 1) stack->pop_back();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    if (stack) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    if (stack) stack->back() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    std::vector<Mat4>* stack = matrixStackOf(type);
    if (stack) stack->back() = stack->back() * mat;
}

Mat4 Director::getMatrix(MATRIX_STACK_TYPE type) {
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) return _projectionMatrixStack.back();
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE) return _textureMatrixStack.back();
    return _modelViewMatrixStack.back();
}

// ---- coordinates ----

Vec2 Director::convertToGL(const Vec2& uiPoint) {
    // Without a view there is no screen to convert from.
    if (!_openGLView) return uiPoint;

    const Mat4 clip = _projectionMatrixStack.back() * _modelViewMatrixStack.back();
    const Mat4 inverse = clip.getInversed();
    // The depth of the scene's z = 0 plane in clip space.
    const float zClip = clip.m[14] / clip.m[15];

    const Size glSize = _openGLView->getDesignResolutionSize();
    const Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1);
    Vec4 glCoord;
    inverse.transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 Director::convertToUI(const Vec2& glPoint) {
    if (!_openGLView) return glPoint;

    const Mat4 clip = _projectionMatrixStack.back() * _modelViewMatrixStack.back();
    Vec4 clipCoord;
    clip.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clipCoord);
    clipCoord.x /= clipCoord.w;
    clipCoord.y /= clipCoord.w;
    clipCoord.z /= clipCoord.w;

    const Size glSize = _openGLView->getDesignResolutionSize();
    return Vec2(static_cast<float>(glSize.width * (clipCoord.x * 0.5 + 0.5)),
                static_cast<float>(glSize.height * (-clipCoord.y * 0.5 + 0.5)));
}

}  // namespace stage

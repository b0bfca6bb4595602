-- The application object, the GL view and its protocol, and the texture, sprite-frame,
-- animation and shader-program caches: each type's own functions and base, the view's
-- frame, design size and policy, absurd sizes and scissors, new views, caches of their
-- own and shared ones, values kept across destroyInstance, refused nil entries, and calls
-- whose self is not a live object of the class. Run in a 320 x 240 headless view with
-- tests/fixtures/scripting/st as the resource folder.
-- view 320x240

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count

local function finite(x) return x == x and x ~= 1 / 0 and x ~= -1 / 0 end

-- ---- each type: its own functions and its base ----

check(typechecks.ownFunctions(st.GLViewProtocol) == typechecks.sorted("setFrameSize getViewPortRect "
    .. "setIMEKeyboardState setScissorInPoints getViewName isOpenGLReady end getScaleY getScaleX getVisibleOrigin "
    .. "getFrameSize getDesignResolutionSize pollInputEvents swapBuffers setDesignResolutionSize getResolutionPolicy "
    .. "setViewPortInPoints getScissorRect setViewName getVisibleRect getVisibleSize isScissorEnabled"),
    "st.GLViewProtocol has its 22 functions")
check(typechecks.ownFunctions(st.Application) == typechecks.sorted("getTargetPlatform getCurrentLanguageCode "
    .. "getCurrentLanguage setAnimationInterval getInstance isIOS64bit"), "st.Application's functions")
typechecks.checkTypes({
    { "GLView", "GLViewProtocol", "createWithRect create createWithFullScreen" },
    { "AnimationCache", "Ref", "new getAnimation addAnimation init addAnimationsWithDictionary removeAnimation "
        .. "addAnimations destroyInstance getInstance" },
    { "TextureCache", "Ref", "new reloadTexture unbindAllImageAsync removeTextureForKey removeAllTextures "
        .. "getDescription getCachedTextureInfo addImage unbindImageAsync getTextureForKey removeUnusedTextures "
        .. "removeTexture waitForQuit addImageAsync" },
    { "SpriteFrameCache", "Ref", "addSpriteFrames addSpriteFrame removeUnusedSpriteFrames getSpriteFrame "
        .. "removeSpriteFramesFromFile init removeSpriteFrames removeSpriteFramesFromTexture removeSpriteFrameByName "
        .. "destroyInstance getInstance" },
    { "GLProgramCache", "Ref", "new addGLProgram getGLProgram reloadDefaultGLPrograms loadDefaultGLPrograms "
        .. "destroyInstance getInstance" },
})

-- ---- the application ----

local app = st.Application:getInstance()
check(app ~= nil and tolua.type(app) == "st.Application", "the application object exists in stagelua")
check(app.retain == nil, "st.Application has no base")
check(type(app:getTargetPlatform()) == "number" and #app:getCurrentLanguageCode() == 2, "platform and language")
check(type(app:getCurrentLanguage()) == "number", "the language number")

-- ---- the director's view ----

local view = director:getOpenGLView()
check(tolua.type(view) == "st.GLView" and view.retain == nil, "the director's view is a st.GLView, without Ref's functions")
local frame = view:getFrameSize()
check(frame.width == 320 and frame.height == 240, "its frame is 320 x 240")
check(view:isOpenGLReady() == true, "ready")
view:setViewName("game")
check(view:getViewName() == "game", "the view name")
view:setDesignResolutionSize(160, 120, 2)
local design = view:getDesignResolutionSize()
check(design.width == 160 and design.height == 120 and view:getResolutionPolicy() == 2, "design size and policy")
check(view:getScaleX() == 2 and view:getScaleY() == 2, "scaled to the frame")
-- Absurd sizes, policies and scissors: nothing breaks, the scale factors stay finite.
view:setDesignResolutionSize(0, -1, 99)
view:setScissorInPoints(-1e9, -1e9, 2e9, 2e9)
view:setViewPortInPoints(1e9, -1e9, 1e9, 1e9)
check(finite(view:getScaleX()) and finite(view:getScaleY()), "the scale factors stay finite")
view:setDesignResolutionSize(320, 240, 2)
view:setViewPortInPoints(0, 0, 320, 240)
director:mainLoop()
local other = st.GLView:create("other")
check(count(other["end"](other)) == 0 and other:isOpenGLReady(), "only the director's view can be ended")

local byRect = st.GLView:createWithRect("small", { x = 0, y = 0, width = 64, height = 48 })
local zoomed = st.GLView:createWithRect("small", { x = 0, y = 0, width = 64, height = 48 }, 1.0)
check(byRect:getFrameSize().width == 64 and zoomed:getFrameSize().height == 48, "createWithRect frames")
check(typechecks.oneNil(st.GLView:createWithRect("huge", { x = 0, y = 0, width = 1e6, height = 1e6 })),
      "a frame no surface can have is refused: nil")
check(tolua.type(st.GLView:create("full")) == "st.GLView" and
      tolua.type(st.GLView:createWithFullScreen("full")) == "st.GLView", "create and createWithFullScreen")

-- ---- caches ----

local shared = director:getTextureCache()
local own = st.TextureCache:new()
check(own ~= shared, "a new texture cache is not the director's")
local t1 = shared:addImage("green.png")
check(t1 ~= nil and shared:getTextureForKey("green.png") ~= nil, "a texture by path")
check(own:getTextureForKey("green.png") == nil, "the new cache shares nothing")
local image = st.Image:new()
image:initWithImageFile("rgba4x2.png")
local keyed = own:addImage(image, "picture")
check(keyed ~= nil and own:getTextureForKey("picture") == keyed, "a texture by key")
check(typechecks.oneNil(own:addImage(nil, "nothing")) and own:getTextureForKey("nothing") == nil, "addImage(nil, key)")
check(count(own:addImage(5, "five")) == 0, "a first argument that is no image gives nothing")
own:removeTextureForKey("picture")
check(own:getTextureForKey("picture") == nil, "removeTextureForKey")

local frames = st.SpriteFrameCache:getInstance()
check(frames == st.SpriteFrameCache:getInstance(), "one shared sprite-frame cache")
frames:addSpriteFrames("frames.plist")
local frameA = frames:getSpriteFrame("a.png")
check(frameA ~= nil and frames:getSpriteFrame("none.png") == nil, "sprite frames from a format-0 sheet, by name")
check(count(frames:addSpriteFrame(nil, "gone")) == 0 and frames:getSpriteFrame("gone") == nil, "addSpriteFrame(nil)")
st.SpriteFrameCache:destroyInstance()
check(count(frames:getSpriteFrame("a.png")) == 0, "the destroyed cache gives no result")
local fresh = st.SpriteFrameCache:getInstance()
check(fresh ~= nil and fresh:getSpriteFrame("a.png") == nil, "a new, empty shared cache")

local animations = st.AnimationCache:getInstance()
local animation = st.Animation:create()
animations:addAnimation(animation, "walk")
check(animations:getAnimation("walk") == animation, "an animation by name")
check(count(animations:addAnimation(nil, "none")) == 0 and animations:getAnimation("none") == nil, "addAnimation(nil)")
animations:removeAnimation("walk")
check(animations:getAnimation("walk") == nil, "removeAnimation")
st.AnimationCache:destroyInstance()
check(count(animations:getAnimation("walk")) == 0, "the destroyed animation cache gives no result")
check(st.AnimationCache:getInstance() ~= nil and st.AnimationCache:new() ~= st.AnimationCache:getInstance(),
      "a new cache of its own")

local programs = st.GLProgramCache:new()
check(programs:getGLProgram("ShaderPositionTextureColor") == nil, "a new program cache is empty")
programs:loadDefaultGLPrograms()
local program = programs:getGLProgram("ShaderPositionTextureColor")
check(program ~= nil, "built-in programs after loadDefaultGLPrograms")
check(count(programs:addGLProgram(nil, "none")) == 0 and programs:getGLProgram("none") == nil, "addGLProgram(nil)")
programs:addGLProgram(program, "mine")
check(programs:getGLProgram("mine") == program, "a program by key")
local sharedPrograms = st.GLProgramCache:getInstance()
check(sharedPrograms ~= programs, "the shared cache is another")

-- ---- selves that are not live objects of the class ----

local static = { new = true, create = true, createWithRect = true, createWithFullScreen = true, getInstance = true,
                 destroyInstance = true, ["end"] = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.Sprite:create("green.png"), own, fresh, programs }
typechecks.checkForeignSelves({ "TextureCache", "SpriteFrameCache", "AnimationCache", "GLProgramCache" },
                              selves, static, { "x", 1 })
typechecks.checkForeignSelves({ "GLViewProtocol", "GLView", "Application" }, { 5, "x", {}, st.Node:create(), own },
                              static, { 1, 2 })

io.write("application and caches ok\n")

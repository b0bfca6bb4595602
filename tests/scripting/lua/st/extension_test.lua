-- The extension classes of module "st": nine-slice sprites, scroll and table views, edit
-- boxes and the asset updater (the builder reader's classes: builder_test.lua). Null and
-- unretained objects a script hands over are refused, never a crash. Run in a headless view over tests/fixtures/scripting/st.

local check = require("checks").check
local typechecks = require("typechecks")
local count = typechecks.count

local function rectIs(r, x, y, w, h)
    return r.x == x and r.y == y and r.width == w and r.height == h
end
local function sizeIs(s, w, h) return s.width == w and s.height == h end
local function vecIs(v, x, y) return v.x == x and v.y == y end

local director, scene = typechecks.startScene()
-- Actions advance on the director's action manager, a fifth of a second a step.
local function advance(steps)
    for _ = 1, steps do director:getActionManager():update(0.2) end
end

-- The seventeen classes with their bases, bases first; the eight of this file with exactly
-- their functions.
typechecks.checkTypes({
    { "Control", "Layer" },
    { "ControlHuePicker", "Control" },
    { "TableViewCell", "Node", "new reset getIdx setIdx create" },
    { "Scale9Sprite", "Node", [[new resizableSpriteWithCapInsets setInsetBottom initWithSpriteFrameName
        setInsetTop init setPreferredSize setSpriteFrame initWithBatchNode getInsetBottom getCapInsets
        updateWithBatchNode getInsetRight getOriginalSize initWithFile getInsetTop setInsetLeft
        initWithSpriteFrame getPreferredSize setCapInsets getInsetLeft setInsetRight create
        createWithSpriteFrameName createWithSpriteFrame]] },
    { "AssetsManager", "Node", [[new setDelegate setStoragePath setPackageUrl checkUpdate getStoragePath update
        setConnectionTimeout setVersionFileUrl getPackageUrl getConnectionTimeout getVersion
        getVersionFileUrl deleteVersion create]] },
    { "ControlColourPicker", "Control" },
    { "SBAnimationManager", "Ref", [[new moveAnimationsFromNode setParentManagerName setAutoPlaySequenceId
        getDocumentCallbackNames actionForSoundChannel setBaseValue getDocumentOutletNodes
        getLastCompletedSequenceName setRootNode getSelfName runAnimationsForSequenceNamedTweenDuration
        addDocumentOutletName getSequences getRootContainerSize setDocumentControllerName setObject
        getContainerSize actionForCallbackChannel getDocumentOutletNames addDocumentCallbackControlEvents
        setSelfName init getKeyframeCallbacks getDocumentCallbackControlEvents setRootContainerSize
        runAnimationsForSequenceIdTweenDuration getRunningSequenceName getAutoPlaySequenceId
        addDocumentCallbackName getRootNode addDocumentOutletNode getSequenceDuration addDocumentCallbackNode
        runAnimationsForSequenceNamed getSequenceId getMemberNameOfParent setMemberNameOfParent
        getDocumentCallbackNodes setSequences debug getParentManagerName getDocumentControllerName
        setCallFuncForLuaCallbackNamed]] },
    { "ControlButton", "Control" },
    { "ControlSlider", "Control" },
    { "ControlSaturationBrightnessPicker", "Control" },
    { "ScrollView", "Layer", [[new setDelegate registerScriptHandler unregisterScriptHandler isClippingToBounds setContainer onTouchEnded setContentOffsetInDuration
        setZoomScaleInDuration setBounceable getDirection getContainer updateTweenAction getZoomScale
        updateInset initWithViewSize pause setDirection init setContentOffset isDragging isTouchEnabled
        isBounceable setTouchEnabled onTouchMoved getContentOffset resume setClippingToBounds setViewSize
        onTouchCancelled getViewSize maxContainerOffset onTouchBegan isTouchMoved isNodeVisible
        minContainerOffset setZoomScale create]] },
    { "ControlPotentiometer", "Control" },
    { "ControlStepper", "Control" },
    { "TableView", "ScrollView", [[new create setDelegate setDataSource registerScriptHandler
        unregisterScriptHandler updateCellAtIndex setVerticalFillOrder _updateContentSize
        getVerticalFillOrder removeCellAtIndex initWithViewSize scrollViewDidScroll reloadData
        scrollViewDidZoom insertCellAtIndex cellAtIndex dequeueCell]] },
    { "EditBox", "ControlButton", [[new registerScriptEditBoxHandler unregisterScriptEditBoxHandler getText setPlaceholderFontName getPlaceHolder setFontName
        setPlaceholderFontSize setInputMode setPlaceholderFontColor setFontColor setPlaceholderFont
        setFontSize initWithSizeAndBackgroundSprite setPlaceHolder setReturnType setInputFlag getMaxLength
        setText setMaxLength setFont create]] },
    { "SBReader", "Ref", [[new addOwnerOutletName getOwnerCallbackNames addDocumentCallbackControlEvents
        setSBRootPath addOwnerOutletNode getOwnerCallbackNodes readSoundKeyframesForSeq getSBRootPath
        getOwnerCallbackControlEvents getOwnerOutletNodes readUTF8 addOwnerCallbackControlEvents
        getOwnerOutletNames setActionManager readCallbackKeyframesForSeq getAnimationManagersForNodes
        getNodesWithAnimationManagers getActionManager setResolutionScale load]] },
    { "ControlSwitch", "Control" },
})

-- Nine-slice sprites from files, rectangles and frames.
local empty = st.Scale9Sprite:create()
check(tolua.type(empty) == "st.Scale9Sprite", "create() gives an empty nine-slice sprite")
check(sizeIs(empty:getOriginalSize(), 0, 0), "an empty sprite has no original size")
check(st.Scale9Sprite:create("missing.png") == nil, "a file that does not load gives nil")
local whole = st.Scale9Sprite:create("sheet.png")
check(whole and sizeIs(whole:getOriginalSize(), 64, 32), "the whole image: 64 x 32")
local half = { x = 32, y = 0, width = 32, height = 32 }
local insets = { x = 4, y = 4, width = 24, height = 24 }
local byFileThenRect = st.Scale9Sprite:create("sheet.png", half)
check(byFileThenRect and sizeIs(byFileThenRect:getOriginalSize(), 32, 32)
      and rectIs(byFileThenRect:getCapInsets(), 0, 0, 0, 0), "(string, Rect): a region of the file")
local byRectThenFile = st.Scale9Sprite:create(insets, "sheet.png")
check(byRectThenFile and sizeIs(byRectThenFile:getOriginalSize(), 64, 32)
      and rectIs(byRectThenFile:getCapInsets(), 4, 4, 24, 24), "(Rect, string): the whole file with insets")
local three = st.Scale9Sprite:create("sheet.png", half, insets)
check(three and sizeIs(three:getOriginalSize(), 32, 32) and rectIs(three:getCapInsets(), 4, 4, 24, 24),
      "(string, Rect, Rect)")
check(count(st.Scale9Sprite:create(nil, half)) == 1 and st.Scale9Sprite:create(nil, half) == nil,
      "nil is an empty file name: nil")
check(count(st.Scale9Sprite:create(half, half)) == 0, "two rectangles: no form")
check(count(st.Scale9Sprite:create("a", "b")) == 0, "two strings: no form")

st.SpriteFrameCache:getInstance():addSpriteFrames("frames.plist")
local frame = st.SpriteFrameCache:getInstance():getSpriteFrame("a.png")
local byName = st.Scale9Sprite:createWithSpriteFrameName("a.png")
check(byName and sizeIs(byName:getOriginalSize(), 32, 32), "from a frame name")
check(st.Scale9Sprite:createWithSpriteFrameName("none.png") == nil, "a frame name the cache lacks: nil")
local byFrame = st.Scale9Sprite:createWithSpriteFrame(frame, insets)
check(byFrame and rectIs(byFrame:getCapInsets(), 4, 4, 24, 24), "from a frame with insets")
check(st.Scale9Sprite:createWithSpriteFrame(nil) == nil, "no frame: nil")

-- Insets and preferred sizes read back.
whole:setInsetLeft(3)
whole:setInsetTop(5)
whole:setInsetRight(7)
whole:setInsetBottom(9)
check(whole:getInsetLeft() == 3 and whole:getInsetTop() == 5 and whole:getInsetRight() == 7
      and whole:getInsetBottom() == 9, "the four insets read back")
whole:setPreferredSize({ width = 100, height = 50 })
check(sizeIs(whole:getPreferredSize(), 100, 50), "the preferred size reads back")
check(sizeIs(whole:getContentSize(), 100, 50), "the preferred size becomes the content size")
local resized = whole:resizableSpriteWithCapInsets(insets)
check(tolua.type(resized) == "st.Scale9Sprite" and rectIs(resized:getCapInsets(), 4, 4, 24, 24),
      "a resizable copy with new insets")
-- A null frame is refused and changes nothing.
whole:setSpriteFrame(nil)
check(sizeIs(whole:getOriginalSize(), 64, 32) and whole:getInsetLeft() == 3, "setSpriteFrame(nil) changes nothing")
whole:setSpriteFrame(frame)
check(sizeIs(whole:getOriginalSize(), 32, 32), "a frame replaces the image")
local made = st.Scale9Sprite:new()
check(made:initWithFile("sheet.png", half) == true and sizeIs(made:getOriginalSize(), 32, 32), "initWithFile(string, Rect)")
check(made:initWithFile(insets, "sheet.png") == true and rectIs(made:getCapInsets(), 4, 4, 24, 24),
      "initWithFile(Rect, string)")
made:initWithFile("missing.png")
check(sizeIs(made:getOriginalSize(), 64, 32), "a file that does not load rebuilds nothing")
check(made:initWithSpriteFrameName("none.png") == false, "initWithSpriteFrameName of an unknown name: false")
check(made:updateWithBatchNode(nil, half, false, insets) == false, "updateWithBatchNode without a batch: false")

-- Scroll views made three ways.
local plain = st.ScrollView:create()
check(tolua.type(plain) == "st.ScrollView" and sizeIs(plain:getViewSize(), 200, 200), "create(): 200 x 200")
local sized = st.ScrollView:create({ width = 100, height = 80 })
check(sized and sizeIs(sized:getViewSize(), 100, 80) and sized:getContainer() ~= nil,
      "create(size): a container of its own")
local content = st.Node:create()
local withNode = st.ScrollView:create({ width = 100, height = 80 }, content)
check(withNode and rawequal(withNode:getContainer(), content), "create(size, node): the node is the container")
check(tolua.type(withNode:getContainer()) == "st.Node", "the container keeps its own type")
-- The class name belongs to the widget module; the extension view keeps its own type.
check(tolua.cast(plain, "ScrollView") == nil, "\"ScrollView\" names the widget scroll view")
check(tolua.type(tolua.cast(plain, "st.ScrollView")) == "st.ScrollView", "the extension view is st.ScrollView")

scene:addChild(sized)
sized:getContainer():setContentSize({ width = 300, height = 400 })
sized:setBounceable(false)
check(vecIs(sized:minContainerOffset(), 100 - 300, 80 - 400) and vecIs(sized:maxContainerOffset(), 0, 0),
      "the offsets' range follows the container")
sized:setContentOffset({ x = -50, y = -60 })
check(vecIs(sized:getContentOffset(), -50, -60), "one argument: set at once")
sized:setContentOffset({ x = 50, y = -1000 }, false)
check(vecIs(sized:getContentOffset(), 0, -320), "not bounceable: clamped into the range")
sized:setContentOffset({ x = -10, y = -10 }, true)
check(vecIs(sized:getContentOffset(), 0, -320), "animated: not there at once")
advance(3)
check(vecIs(sized:getContentOffset(), -10, -10), "animated: there after the animation")
sized:setContentOffsetInDuration({ x = -20, y = -30 }, 0.05)
advance(3)
check(vecIs(sized:getContentOffset(), -20, -30), "in a duration")
-- Zoom stays within the view's scale range, 1 to 1 until the engine widens it.
sized:setZoomScale(2)
check(sized:getZoomScale() == 1, "zoom at once, kept in range")
sized:setZoomScale(0.5, true)
advance(3)
check(sized:getZoomScale() == 1, "zoom animated, kept in range")
sized:setZoomScaleInDuration(3, 0.1)
sized:updateTweenAction(2, "zoomScale")
advance(3)
check(sized:getZoomScale() == 1, "zoom in a duration, kept in range")
-- Flags are stored only.
sized:setClippingToBounds(false)
sized:setBounceable(true)
check(sized:isClippingToBounds() == false and sized:isBounceable() == true, "the flags read back")
sized:setDirection(1)
check(sized:getDirection() == 1, "the direction reads back as its integer")
check(sized:isDragging() == false and sized:isTouchMoved() == false, "no touch: neither dragging nor moved")
check(sized:isTouchEnabled() == true, "touches on after init")
sized:setTouchEnabled(false)
check(sized:isTouchEnabled() == false, "touches off")
sized:setViewSize({ width = 90, height = 70 })
check(sizeIs(sized:getViewSize(), 90, 70), "the view size reads back")

-- Null objects are refused and change nothing.
local container = sized:getContainer()
sized:setContainer(nil)
check(rawequal(sized:getContainer(), container), "setContainer(nil) keeps the container")
sized:setContainer(sized)
check(rawequal(sized:getContainer(), container), "the view itself is no container")
check(sized:isNodeVisible(nil) == false, "isNodeVisible(nil): false")
check(sized:onTouchBegan(nil, nil) == false, "onTouchBegan(nil): false")
sized:onTouchMoved(nil, nil)
sized:onTouchEnded(nil, nil)
sized:onTouchCancelled(nil, nil)
check(vecIs(sized:getContentOffset(), -20, -30), "the touch handlers with nil change nothing")
-- A container removed by the script is still the view's, and the view still draws.
sized:removeAllChildren()
director:mainLoop()
check(rawequal(sized:getContainer(), container), "a removed container is kept")
sized:setContainer(st.Node:create())
check(not rawequal(sized:getContainer(), container), "a new container replaces it")
-- Touches the view holds outlive the script's reference to them.
local touchView = st.ScrollView:create({ width = 480, height = 320 })
scene:addChild(touchView)
local first = st.Touch:new()
first:setTouchInfo(1, 10, 10)
check(touchView:onTouchBegan(first, nil) == true, "a touch inside the view begins")
first = nil
collectgarbage()
director:mainLoop()  -- the pool frees the script's touch; the view still holds it
local second = st.Touch:new()
second:setTouchInfo(2, 20, 20)
touchView:onTouchBegan(second, nil)
touchView:onTouchMoved(second, nil)
touchView:onTouchEnded(second, nil)
director:mainLoop()

-- A scroll view made by new has no container until an init; nothing it does crashes.
local bare = st.ScrollView:new()
check(bare:getContainer() == nil and vecIs(bare:getContentOffset(), 0, 0), "new: no container, offset 0")
bare:setContentOffset({ x = 1, y = 1 })
bare:setZoomScale(2)
bare:pause(nil)
bare:resume(nil)
bare:updateInset()
bare:isNodeVisible(content)
check(bare:initWithViewSize({ width = 10, height = 10 }) == true and bare:getContainer() ~= nil,
      "initWithViewSize(size): a container of its own")

-- Cells and table views made by new.
local cell = st.TableViewCell:new()
check(tolua.type(cell) == "st.TableViewCell" and cell:getIdx() == -1, "a new cell has no index")
cell:setIdx(7)
check(cell:getIdx() == 7, "the index reads back")
cell:reset()
check(cell:getIdx() == -1, "reset forgets the index")
check(tolua.type(st.TableViewCell:create()) == "st.TableViewCell", "create")
check(rawget(st.TableView, "create") ~= nil, "the table view's create is the hand-written one")
local tview = st.TableView:new()
check(tolua.type(tview) == "st.TableView", "a new table view")
-- No data source: nothing to place, no null cell placed.
tview:reloadData()
check(tview:cellAtIndex(0) == nil and tview:dequeueCell() == nil, "no data source: no cells")
tview:updateCellAtIndex(0)
tview:insertCellAtIndex(0)
tview:removeCellAtIndex(0)
tview:_updateContentSize()
tview:scrollViewDidScroll(nil)
tview:scrollViewDidZoom(nil)
check(tview:onTouchBegan(nil, nil) == false, "the table's touch handler refuses nil")
check(tview:initWithViewSize({ width = 50, height = 60 }) == true, "init after new")
tview:setVerticalFillOrder(0)
check(tview:getVerticalFillOrder() == 0, "the fill order reads back")
tview:setVerticalFillOrder(1)
check(tview:getVerticalFillOrder() == 1, "the other fill order")
tview:reloadData()
tview:scrollViewDidScroll(nil)
tview:scrollViewDidScroll(sized)
check(tview:getContainer():getChildrenCount() == 0, "still no cell placed")
scene:addChild(tview)
director:mainLoop()

-- Edit boxes with two to four arguments, nothing for one.
local size = { width = 120, height = 30 }
local background = function() return st.Scale9Sprite:create("sheet.png") end
local two = st.EditBox:create(size, background())
check(tolua.type(two) == "st.EditBox", "a size and a sprite")
check(tolua.type(st.EditBox:create(size, background(), background())) == "st.EditBox", "with a pressed sprite")
check(tolua.type(st.EditBox:create(size, background(), background(), background())) == "st.EditBox",
      "with pressed and disabled sprites")
check(count(st.EditBox:create(size)) == 0, "a size alone: nothing")
check(st.EditBox:create(size, nil) == nil, "no normal sprite: nil")
check(st.EditBox:new():initWithSizeAndBackgroundSprite(size, nil) == false, "init without a sprite: false")
two:setText("name")
check(two:getText() == "name", "the text reads back")
two:setPlaceHolder("who?")
check(two:getPlaceHolder() == "who?", "the placeholder reads back")
two:setMaxLength(12)
check(two:getMaxLength() == 12, "the maximum length reads back")
two:setFont("Arial", 14)
two:setFontName("Arial")
two:setFontSize(16)
two:setFontColor({ r = 1, g = 2, b = 3 })
two:setPlaceholderFont("Arial", 10)
two:setPlaceholderFontName("Arial")
two:setPlaceholderFontSize(11)
two:setPlaceholderFontColor({ r = 4, g = 5, b = 6 })
two:setInputMode(2)
two:setInputFlag(1)
two:setReturnType(3)
scene:addChild(two)
check(two:initWithSizeAndBackgroundSprite(size, background()) == true, "a second init")
director:mainLoop()

-- Updaters: null strings read back as "", storage paths end in "/".
local none = st.AssetsManager:new()
check(tolua.type(none) == "st.AssetsManager", "new() gives an updater")
check(none:getPackageUrl() == "" and none:getVersionFileUrl() == "" and none:getStoragePath() == "",
      "new(): null for all three")
local twoUrls = st.AssetsManager:new("http://127.0.0.1:1/p.zip", "http://127.0.0.1:1/v")
check(twoUrls:getPackageUrl() == "http://127.0.0.1:1/p.zip" and twoUrls:getVersionFileUrl() == "http://127.0.0.1:1/v"
      and twoUrls:getStoragePath() == "", "two strings: the storage path is null")
local stored = st.AssetsManager:new("a", "b", "/tmp/store")
check(stored:getStoragePath() == "/tmp/store/", "the storage path ends in /")
stored:setStoragePath("/tmp/other/")
check(stored:getStoragePath() == "/tmp/other/", "one / only")
stored:setPackageUrl("p")
stored:setVersionFileUrl("v")
check(stored:getPackageUrl() == "p" and stored:getVersionFileUrl() == "v", "the URLs read back")
stored:setConnectionTimeout(7)
check(stored:getConnectionTimeout() == 7, "the time-out reads back")
local fn = function() error("no callback is called") end
local created = st.AssetsManager:create("http://127.0.0.1:1/p.zip", "http://127.0.0.1:1/v", "/tmp/s", fn, fn, fn)
check(tolua.type(created) == "st.AssetsManager" and created:getStoragePath() == "/tmp/s/", "create with six")
check(count(st.AssetsManager:create("a", "b", "c")) == 0, "create with three: nothing")
check(count(st.AssetsManager:create("a", "b", "c", fn, fn, fn, fn)) == 0, "create with seven: nothing")
-- A closed port on this machine: the check fails, the updater was not retained by the
-- script, and the check's posted event still finds it alive after the frame's pool.
created:setConnectionTimeout(1)
check(created:checkUpdate() == false, "no version file: false")
created:update()
created = nil
for _ = 1, 5 do director:mainLoop() end

io.write("extension classes: ok\n")

-- Loads every sample file of docs/formats.md through the engine, with docs/formats/ as the
-- resource folder, and the files the page says the engine cannot read, each giving what
-- the page says (formats_samples.py checks the log lines). arg[1]: the scratch folder.
local folder = assert(arg[1], "usage: formats_test.lua FOLDER")

local function check(condition, message)
    if not condition then error(message, 2) end
end
local function writeFile(path, bytes)
    local file = assert(io.open(path, "wb"))
    file:write(bytes)
    file:close()
end
local function readFile(path)
    local file = assert(io.open(path, "rb"))
    local bytes = file:read("*a")
    file:close()
    return bytes
end
-- Writes a scratch file; returns its full path.
local function scratch(name, bytes)
    local path = folder .. "/" .. name
    writeFile(path, bytes)
    return path
end
local function near(a, b) return math.abs(a - b) < 1e-4 end
-- The bytes of a sample.
local function readSample(name) return readFile(st.FileUtils:getInstance():fullPathForFilename(name)) end
-- Between quiet(what) and loud() the engine logs no line (formats_samples.py checks it).
local function quiet(what)
    io.write("formats: quiet: " .. what .. "\n")
    io.flush()
end
local function loud()
    io.write("formats: loud\n")
    io.flush()
end

local director = st.Director:getInstance()
local scene = st.Scene:create()
director:runWithScene(scene)
director:mainLoop()

-- A probe drawn last in every frame reads back the pixels asked for.
local asked, seen = {}, {}
local probe = st.GLNode:create()
probe:registerScriptDrawHandler(function()
    for _, p in ipairs(asked) do
        seen[p[1] .. "," .. p[2]] = table.concat(gl.readPixels(p[1], p[2], 1, 1, 0x1908, 0x1401, 4), ",")
    end
end)
scene:addChild(probe, 1000)
-- The pixel at (x, y) after one more frame.
local function pixelAfterFrame(x, y)
    asked = { { x, y } }
    seen = {}
    director:mainLoop()
    return seen[x .. "," .. y]
end

-- ---- Sprite sheets ----
do
    local cache = st.SpriteFrameCache:getInstance()
    cache:addSpriteFrames("sheet.plist")
    local blue = cache:getSpriteFrame("blue.png")
    check(blue ~= nil, "sheet.plist: blue.png")
    local rect = blue:getRect()
    check(rect.x == 10 and rect.y == 0 and rect.width == 8 and rect.height == 8, "blue.png's rectangle")
    check(cache:getSpriteFrame("red.png"):getTexture():getPixelsWide() == 18, "the sheet's picture")
    check(st.Sprite:createWithSpriteFrameName("red.png") ~= nil, "a sprite of a frame")
    -- A sheet that is not a property list, and one that is missing: no frames.
    cache:addSpriteFrames(scratch("broken.plist", "<plist><dict><key>frames</key>"), "sheet.png")
    cache:addSpriteFrames("missing.plist", "sheet.png")
    check(st.Sprite:createWithSpriteFrameName("missing.png") == nil, "no frame of that name")
end

-- ---- Particle property lists ----
do
    local burst = st.ParticleSystemQuad:create("burst.plist")
    check(burst ~= nil, "burst.plist")
    check(burst:getTotalParticles() == 30 and near(burst:getDuration(), 0.2), "its count and duration")
    check(near(burst:getLife(), 0.5) and near(burst:getAngle(), 90) and near(burst:getSpeed(), 120),
          "its life, angle and speed")
    check(burst:getGravity().y == -200 and near(burst:getEndSpin(), 180), "its gravity and spin")
    local texture = burst:getTexture()
    check(texture ~= nil and texture:getPixelsWide() == 4, "the embedded texture (spark.png is not there)")
    scene:addChild(burst)
    check(st.ParticleSystemQuad:create("missing.plist") == nil, "a missing list: nil")
    check(st.ParticleSystemQuad:create(scratch("emitter2.plist",
        '<plist><dict><key>maxParticles</key><integer>1</integer><key>emitterType</key><integer>2</integer></dict></plist>'))
        == nil, "an unknown emitter type: nil")
    check(st.ParticleSystemQuad:create(scratch("crowd.plist",
        '<plist><dict><key>maxParticles</key><integer>2000000</integer></dict></plist>')) == nil,
        "too many particles: nil")
end

-- ---- Bitmap fonts and character maps ----
do
    for _, file in ipairs({ "font.fnt", "font-binary.fnt" }) do
        local label = st.Label:createWithBMFont(file, "10")
        check(label ~= nil, file)
        local size = label:getContentSize()
        -- Two advances of 7, less the kerning of "1" then "0" in the text file.
        local width = file == "font.fnt" and 13 or 14
        check(size.width == width and size.height == 8, ("%s: %g x %g"):format(file, size.width, size.height))
    end
    check(st.Label:createWithBMFont("missing.fnt", "10") == nil, "a missing font: nil")
    local lacking = st.Label:createWithBMFont("font.fnt", "0A1")
    check(lacking:getContentSize().width == 14, "a letter the font lacks takes no room")

    local digits = st.Label:createWithCharMap("charmap.plist")
    check(digits ~= nil, "charmap.plist")
    digits:setString("0101")
    check(digits:getContentSize().width == 32, "four cells of 8")
    check(st.LabelAtlas:_create("10", "charmap.plist") ~= nil, "a label atlas of the map")
    check(st.Label:createWithCharMap("charmap.png", 8, 8, 48) ~= nil, "the picture with its cells")
    check(st.Label:createWithCharMap("missing.plist") == nil, "a missing map: nil")
    check(st.Label:createWithCharMap(scratch("wide.plist", '<plist><dict><key>textureFilename</key>' ..
        '<string>charmap.png</string><key>itemWidth</key><string>8px</string></dict></plist>')) == nil,
        "a cell width that is no whole number: nil")
end

-- ---- TMX maps ----
do
    local map = st.TMXTiledMap:create("map.tmx")
    check(map ~= nil, "map.tmx")
    local ground = map:getLayer("ground")
    check(ground:getTileGIDAt({ x = 1, y = 0 }) == 2 and ground:getTileGIDAt({ x = 0, y = 1 }) == 1, "its tiles")
    check(map:getProperty("title") == "sample", "its property")
    check(map:getObjectGroup("things"):getObject("spawn").x == 8, "its object")
    check(st.TMXTiledMap:create("missing.tmx") == nil, "a missing map: nil")
end

-- ---- The editor's UI files ----
do
    local reader = sted.GUIReader:getInstance()
    local root = reader:widgetFromJsonFile("ui.json")
    check(tolua.type(root) == "stui.Layout" and root:getName() == "root", "ui.json: its root")
    check(tolua.type(root:getChildByName("ok")) == "stui.Button", "a button")
    check(root:getChildByName("caption"):getString() == "Ready?", "a label")
    local nudge = sted.ActionManagerEx:getInstance():getActionByName("ui.json", "nudge")
    check(nudge ~= nil, "its animation")
    local packed = reader:widgetFromBinaryFile("ui.csb")
    check(tolua.type(packed) == "stui.Layout" and tolua.type(packed:getChildByName("ok")) == "stui.Button",
          "ui.csb: the same tree packed")
    check(reader:widgetFromBinaryFile("missing.csb") == nil, "a missing packed file: nil")
    check(reader:widgetFromJsonFile("missing.json") == nil, "a missing file: nil")
    check(reader:widgetFromJsonFile(scratch("cut.json", '{"widgetTree": {')) == nil, "a cut file: nil")

    -- The option keys of the page's tables, and the defaults of those left out.
    local keys = reader:widgetFromJsonFile(scratch("keys.json", [[{"version": "1.2.0.0",
      "widgetTree": {"classname": "Panel", "options": {"name": "root", "width": 100, "height": 50}, "children": [
        {"classname": "Button", "options": {"name": "go", "text": "Go", "normalData": {"path": "tiles.png",
          "resourceType": 0}}, "children": []},
        {"classname": "Slider", "options": {"name": "volume", "percent": 40}, "children": []},
        {"classname": "LoadingBar", "options": {"name": "bar"}, "children": []},
        {"classname": "Label", "options": {"name": "caption"}, "children": []},
        {"classname": "TextField", "options": {"name": "entry", "maxLengthEnable": true}, "children": []},
        {"classname": "ScrollView", "options": {"name": "list", "width": 40, "height": 40}, "children": []}]}}]]))
    local cases = {
        { "a button's text", keys:getChildByName("go"):getTitleText(), "Go" },
        { "a button's font size", keys:getChildByName("go"):getTitleFontSize(), 14 },
        { "a slider's percent", keys:getChildByName("volume"):getPercent(), 40 },
        { "a loading bar's percent", keys:getChildByName("bar"):getPercent(), 100 },
        { "a label's text", keys:getChildByName("caption"):getString(), "Text Label" },
        { "a text field's length", keys:getChildByName("entry"):getMaxLength(), 10 },
        { "a panel's background blue", keys:getBackGroundColor().b, 255 },
        { "a panel's background opacity", keys:getBackGroundColorOpacity(), 100 },
        { "a scroll view's inner width", keys:getChildByName("list"):getInnerContainerSize().width, 200 },
        { "a scroll view's direction", keys:getChildByName("list"):getDirection(), 1 },
    }
    for _, case in ipairs(cases) do
        check(case[2] == case[3], ("%s: %s, not %s"):format(case[1], tostring(case[2]), tostring(case[3])))
    end
    check(reader:widgetFromJsonFile(scratch("treeless.json", '{"version": "1.2.0.0", "designWidth": 160}')) == nil,
          "a file without a widget tree: nil")
    local box = reader:widgetFromJsonFile(scratch("checked.json", '{"version": "1.2.0.0", "widgetTree": ' ..
        '{"classname": "CheckBox", "options": {"name": "sound", "selectedState": true}, "children": []}}'))
    check(tolua.type(box) == "stui.CheckBox" and box:getSelectedState(), "a check box laid out selected")
    local plain = reader:widgetFromJsonFile(scratch("unchecked.json", '{"version": "1.2.0.0", "widgetTree": ' ..
        '{"classname": "CheckBox", "options": {"name": "sound"}, "children": []}}'))
    check(plain ~= nil and not plain:getSelectedState(), "a check box without selectedState: unselected")
end

-- ---- The editor's scene files and action timelines ----
do
    local reader = sted.SceneReader:getInstance()
    local root = reader:createNodeWithSceneFile("scene.json")
    check(root ~= nil and root:getTag() == 1, "scene.json: its root")
    local crate = reader:getNodeByTag(5)
    check(crate:getPositionX() == 40 and crate:getScaleX() == 2, "its object")
    check(crate:getComponent("stats"):getInt("hp") == 5, "the object's attributes")
    check(tolua.type(crate:getComponent("look")) == "sted.ComRender", "its picture")
    local packed = reader:createNodeWithSceneFile("scene.csb")
    check(packed ~= nil and reader:getNodeByTag(5):getComponent("stats"):getInt("hp") == 5, "scene.csb: the same scene packed")
    check(reader:createNodeWithSceneFile("missing.json") == nil, "a missing scene: nil")
    check(reader:createNodeWithSceneFile("scene.txt") == nil, "another extension: nil")
    -- A component's file is found from the game folder, not beside the scene: this scene
    -- in a folder of its own finds tiles.png, and not the attributes written beside it.
    require("lfs").mkdir(folder .. "/away")
    scratch("away/beside.json", '{"hp": 7}')
    local elsewhere = reader:createNodeWithSceneFile(scratch("away/elsewhere.json", [[{"classname": "STNode",
      "objecttag": 1, "gameobjects": [{"classname": "STNode", "objecttag": 6, "gameobjects": [], "components": [
        {"classname": "STComAttribute", "name": "stats",
         "fileData": {"path": "beside.json", "plistFile": "", "resourceType": 0}},
        {"classname": "STSprite", "name": "look",
         "fileData": {"path": "tiles.png", "plistFile": "", "resourceType": 0}}]}], "components": []}]]))
    local found = elsewhere and reader:getNodeByTag(6)
    check(found and found:getComponent("look") ~= nil, "a component's file from the game folder")
    check(found:getComponent("stats") == nil, "no component's file beside the scene")
    -- Components whose files are missing or of another kind are left out, each with a line.
    local function component(class, path)
        return ('{"classname": "%s", "name": "%s", "fileData": {"path": "%s", "plistFile": "", "resourceType": 0}}')
            :format(class, path, path)
    end
    local lacking = reader:createNodeWithSceneFile(scratch("lacking.json", '{"classname": "STNode", "objecttag": 1, ' ..
        '"gameobjects": [{"classname": "STNode", "objecttag": 7, "components": [' .. component("STSprite", "gull.png") ..
        ", " .. component("STSprite", "buoy.jpg") .. ", " .. component("STArmature", "keeper.json") .. "]}]}"))
    local bare = reader:getNodeByTag(7)
    check(lacking ~= nil and bare ~= nil and bare:getComponent("gull.png") == nil and bare:getComponent("buoy.jpg") == nil
          and bare:getComponent("keeper.json") == nil, "components of missing files: left out, their object stays")

    -- The event keyframe at 15 of the 30-frame action, looped for two passes: raised once a
    -- pass, when play reaches frame 15.
    local played = sted.NodeReader:getInstance():createNode("timeline.json")
    local looped = sted.ActionTimelineCache:getInstance():createAction("timeline.json")
    scene:addChild(played)
    played:runAction(looped)
    local heard = {}
    looped:setFrameEventCallFunc(function(frame)
        heard[#heard + 1] = ("%s@%d"):format(frame:getEvent(), looped:getCurrentFrame())
    end)
    looped:gotoFrameAndPlay(0, true)
    check(#heard == 0, "no event before its frame")
    for _ = 1, 60 do director:mainLoop() end
    check(table.concat(heard, " ") == "half@15 half@15", "two passes, two events: " .. table.concat(heard, " "))
    played:removeFromParent()

    local node = sted.NodeReader:getInstance():createNode("timeline.json")
    check(node ~= nil and node:getChildByTag(2):getPositionX() == 10, "timeline.json: its nodes")
    local action = sted.ActionTimelineCache:getInstance():createAction("timeline.json")
    check(action:getDuration() == 30 and #action:getTimelines() == 2, "its action")
    check(sted.NodeReader:getInstance():createNode("missing.json") == nil, "a missing node file: nil")
    -- Every node of the sample says "visible": without it a node of a node file is hidden.
    check(node:isVisible() and node:getChildByTag(2):isVisible(), "timeline.json: its nodes are visible")
    check(not sted.NodeReader:getInstance():createNode(scratch("hidden.json",
        '{"nodeTree": {"classname": "Node", "options": {"tag": 1}, "children": []}}')):isVisible(),
        "a node without \"visible\": hidden")
    -- The sample's sprite is drawn: tiles.png, green then blue, centred 10 points in.
    local shown = sted.NodeReader:getInstance():createNode("timeline.json")
    shown:setPosition(300, 200)
    scene:addChild(shown)
    local left, right = pixelAfterFrame(305, 210), pixelAfterFrame(315, 210)
    check(left == "0,255,0,255" and right == "0,0,255,255",
          ("timeline.json's sprite is drawn: %s and %s"):format(tostring(left), tostring(right)))
    shown:removeFromParent()

    -- The value keys of each frame kind, and the defaults of those left out.
    local kinds = sted.ActionTimelineCache:getInstance():createAction(scratch("frames.json", [[{"action":
      {"duration": 10, "timelines": [
        {"frameType": "RotationFrame", "frames": [{"frameIndex": 2, "rotation": 45}]},
        {"frameType": "ScaleFrame", "frames": [{"x": 2}]},
        {"frameType": "ColorFrame", "frames": [{"red": 255, "green": 0, "blue": 0}]},
        {"frameType": "VisibleFrame", "frames": [{}]},
        {"frameType": "ZOrderFrame", "frames": [{"value": 3}]},
        {"frameType": "AnchorFrame", "frames": [{"x": 1, "y": 0.5}]},
        {"frameType": "InnerActionFrame", "frames": [{"innerActionType": 1, "startFrame": 4}]},
        {"frameType": "EventFrame", "frames": [{"value": "ding"}]},
        {"frameType": "AnchorPointFrame", "frames": [{"x": 1}]}]}}]]))
    local timelines = kinds:getTimelines()
    check(#timelines == 8, "AnchorPointFrame is no frame type: " .. #timelines)
    local function first(i) return timelines[i]:getFrames()[1] end
    local frames = {
        { "a rotation", first(1):getRotation(), 45 },
        { "its frame index", first(1):getFrameIndex(), 2 },
        { "tween left out", first(1):isTween(), false },
        { "a scale's x", first(2):getScaleX(), 2 },
        { "a scale's y left out", first(2):getScaleY(), 0 },
        { "a colour's alpha left out", first(3):getAlpha(), 0 },
        { "a visible frame's value left out", first(4):isVisible(), false },
        { "a z order", first(5):getZOrder(), 3 },
        { "an anchor's x", first(6):getAnchorPoint().x, 1 },
        { "an inner action's start", first(7):getStartFrameIndex(), 4 },
        { "an event", first(8):getEvent(), "ding" },
    }
    for _, case in ipairs(frames) do
        check(case[2] == case[3], ("%s: %s, not %s"):format(case[1], tostring(case[2]), tostring(case[3])))
    end
    local none = sted.ActionTimelineCache:getInstance():createAction("missing.json")
    check(none ~= nil and none:getDuration() == 0 and #none:getTimelines() == 0,
          "a missing timeline file: an empty action")
end

-- ---- Armatures ----
do
    local manager = sted.ArmatureDataManager:getInstance()
    for _, file in ipairs({ "hero.json", "hero.csb" }) do
        manager:addArmatureFileInfo(file)
        local hero = sted.Armature:create("hero")
        check(hero ~= nil, file)
        check(rawequal(hero:getBone("head"):getParentBone(), hero:getBone("body")), file .. ": its bones")
        check(manager:getAnimationData("hero"):getMovement("walk") ~= nil, file .. ": its movement")
        -- The sheet it names loaded by itself; the first movement shows both bones' frames.
        local head = hero:getBone("head")
        check(st.SpriteFrameCache:getInstance():getSpriteFrame("blue.png") ~= nil, file .. ": its sheet")
        check(head:getDisplayRenderNode() ~= nil and hero:getBone("body"):getDisplayRenderNode() ~= nil,
              file .. ": its displays")
        check(head:getDisplayRenderNode():getAnchorPoint().y == 0, file .. ": the head's pivot")
        -- "walk" names no track for the head, which is hidden while it plays, unless it
        -- ignores movement data.
        scene:addChild(hero)
        hero:getAnimation():play("walk")
        director:mainLoop()
        check(head:getDisplayRenderNode() == nil and hero:getBone("body"):getDisplayRenderNode() ~= nil,
              file .. ": a bone without a track is hidden")
        -- Halfway through the walk the body has turned 0.25 radians anticlockwise (its
        -- last keyframe's kX -0.5 and kY 0.5).
        hero:getAnimation():gotoAndPause(2)
        director:mainLoop()
        local turn = hero:getBone("body"):getDisplayRenderNode():getNodeToParentTransform()
        check(near(turn[2], math.sin(0.25)) and near(turn[5], -math.sin(0.25)), file .. ": kX and kY turn the body")
        local other = sted.Armature:create("hero")
        other:getBone("head"):setIgnoreMovementBoneData(true)
        other:getAnimation():play("walk")
        check(other:getBone("head"):getDisplayRenderNode() ~= nil, file .. ": a bone that ignores movement data")
        hero:removeFromParent()
        manager:removeArmatureFileInfo(file)
    end
    manager:addArmatureFileInfo("hero.xml")
    local knight = sted.Armature:create("knight")
    check(knight ~= nil and knight:getBone("sword") ~= nil, "hero.xml")
    knight:getAnimation():play("swing")
    manager:addArmatureFileInfo("missing.json")
    manager:addArmatureFileInfo(scratch("broken.json", "not JSON"))
    manager:addArmatureFileInfo("hero.txt")
    check(sted.Armature:create("nobody") == nil, "an armature of no description: nil")
end

-- ---- Skeletons ----
do
    local skeleton = sp.SkeletonAnimation:create("skeleton.json", "skeleton.atlas")
    check(skeleton ~= nil, "skeleton.json")
    skeleton:setAnimation(0, "wave", true)
    local events = {}
    skeleton:registerSpineEventHandler(function(event) events[#events + 1] = event.type end)
    scene:addChild(skeleton)
    for _ = 1, 40 do director:mainLoop() end
    check(table.concat(events, " "):find("event", 1, true), "the animation's event")
    check(sp.SkeletonAnimation:create("missing.json", "skeleton.atlas") == nil, "a missing skeleton: nil")
    check(sp.SkeletonAnimation:create("skeleton.json", "missing.atlas") == nil, "a missing atlas: nil")
    check(sp.SkeletonAnimation:create(scratch("handless.json",
        '{"bones":[{"name":"root"}],"slots":[{"name":"arm","bone":"hand"}]}'), "skeleton.atlas") == nil,
        "a slot of a missing bone: nil")
    check(sp.SkeletonAnimation:create("skeleton.json", scratch("sizeless.atlas", "skeleton.png\nbody\n  xy: 0, 0\n"))
        == nil, "a region without a size: nil")
    check(sp.SkeletonAnimation:create("skeleton.json", scratch("pageless.atlas",
        "nothere.png\nbody\n  xy: 0, 0\n  size: 8, 8\n")) ~= nil, "a missing page picture: the skeleton loads")
    check(sp.SkeletonAnimation:create(scratch("mesh.json",
        '{"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],' ..
        '"skins":{"default":{"s":{"m":{"type":"mesh"}}}},"ik":[]}'), "skeleton.atlas") ~= nil,
        "parts it does not read are skipped")
    -- One fault refuses the whole skeleton: keys out of time order, and numbers that are
    -- no JSON number or lie out of range.
    local good = readSample("skeleton.json")
    for _, case in ipairs({
        { "disordered.json", '{"time": 0.5, "angle": 45, "curve": "stepped"}', '{"time": 1.5, "angle": 45}' },
        { "quoted.json", '"length": 20', '"length": "20"' },
        { "nullx.json", '"length": 20', '"length": null' },
        { "huge.json", '"length": 20', '"length": 1e10' },
        { "wideint.json", '"int": 1', '"int": 3000000000' },
        { "before.json", '{"time": 0, "angle": 0}', '{"time": -1, "angle": 0}' },
    }) do
        local from, to = case[2], case[3]
        local at = good:find(from, 1, true)
        assert(at, case[1] .. ": the sample changed")
        local broken = good:sub(1, at - 1) .. to .. good:sub(at + #from)
        check(sp.SkeletonAnimation:create(scratch(case[1], broken), "skeleton.atlas") == nil, case[1] .. ": nil")
    end
    check(sp.SkeletonAnimation:create(scratch("prose.json", "a skeleton"), "skeleton.atlas") == nil, "no JSON: nil")
end

-- ---- Skeleton mixes: the new animation laid over the old with a growing weight ----
do
    -- Bones a, b, c, d and e, 20 points apart, each with an 8-point square of the red
    -- region; e's is 24 points wide in "new". The node stands at (100, 200).
    local function keys(values)
        local out = {}
        for i, v in ipairs(values) do out[i] = ('{"time": %g, "x": %g, "y": 0}'):format(v[1], v[2]) end
        return "[" .. table.concat(out, ", ") .. "]"
    end
    local function turn(angle) return ('[{"time": 0, "angle": %g}, {"time": 2, "angle": %g}]'):format(angle, angle) end
    local square = '{"width": 8, "height": 8}'
    local json = '{"bones": [{"name": "root"}, {"name": "a", "parent": "root"}, {"name": "b", "parent": "root", "y": 20},'
        .. ' {"name": "c", "parent": "root", "y": 40}, {"name": "d", "parent": "root", "x": 200, "y": 60},'
        .. ' {"name": "e", "parent": "root", "y": 80}],'
        .. ' "slots": [{"name": "sa", "bone": "a", "attachment": "body"}, {"name": "sb", "bone": "b", "attachment": "body"},'
        .. ' {"name": "sc", "bone": "c", "attachment": "body"}, {"name": "sd", "bone": "d", "attachment": "body"},'
        .. ' {"name": "se", "bone": "e", "attachment": "body"}],'
        .. ' "skins": {"default": {"sa": {"body": ' .. square .. '}, "sb": {"body": ' .. square .. '},'
        .. ' "sc": {"body": ' .. square .. '}, "sd": {"body": {"x": 30, "width": 8, "height": 8}},'
        .. ' "se": {"body": ' .. square .. ', "wide": {"path": "body", "width": 24, "height": 8}}}},'
        .. ' "events": {"ping": {}, "pong": {}},'
        .. ' "animations": {'
        .. ' "old": {"bones": {"a": {"translate": ' .. keys({ { 0, 0 }, { 2, 0 } }) .. '},'
        .. ' "b": {"translate": ' .. keys({ { 0, 0 }, { 2, 100 } }) .. '}, "d": {"rotate": ' .. turn(170) .. '}},'
        .. ' "events": [{"time": 1, "name": "pong"}]},'
        .. ' "new": {"bones": {"a": {"translate": ' .. keys({ { 0, 100 }, { 2, 100 } }) .. '},'
        .. ' "c": {"translate": ' .. keys({ { 0, 100 }, { 2, 100 } }) .. '}, "d": {"rotate": ' .. turn(-170) .. '}},'
        .. ' "slots": {"se": {"attachment": [{"time": 0, "name": "wide"}]}},'
        .. ' "events": [{"time": 0.25, "name": "ping"}]},'
        .. ' "short": {"bones": {"a": {"translate": ' .. keys({ { 0, 50 }, { 0.25, 60 } }) .. '}}},'
        .. ' "third": {"bones": {"a": {"translate": ' .. keys({ { 0, 200 }, { 2, 200 } }) .. '}}}}}'
    local file = scratch("mix.json", json)
    -- Each frame, the red squares' rows: where each square's middle is, and its width.
    local rows, seenRows = { a = 200, b = 220, c = 240, d = 260, e = 280 }, {}
    local rowProbe = st.GLNode:create()
    rowProbe:registerScriptDrawHandler(function()
        for bone, y in pairs(rows) do
            local px = gl.readPixels(0, y, 480, 1, 0x1908, 0x1401, 480 * 4)
            local first, last
            for x = 0, 479 do
                if px[x * 4 + 1] > 100 then
                    first = first or x
                    last = x
                end
            end
            seenRows[bone] = first and { at = (first + last + 1) / 2 - 100, width = last - first + 1 } or nil
        end
    end)
    scene:addChild(rowProbe, 999)
    local events = {}
    local function frames(n) for _ = 1, n do director:mainLoop() end end
    local function at(bone) return seenRows[bone] and seenRows[bone].at end
    local function skeleton(mixes)
        local node = sp.SkeletonAnimation:create(file, "skeleton.atlas")
        check(node ~= nil, "mix.json")
        node:setPosition(100, 200)
        for _, mix in ipairs(mixes) do node:setMix(mix[1], mix[2], mix[3]) end
        node:registerSpineEventHandler(function(event)
            events[#events + 1] = event.type .. " " .. event.animation .. (event.eventData and " " .. event.eventData.name or "")
        end)
        scene:addChild(node)
        node:setAnimation(0, "old", true)
        frames(30)
        events = {}
        return node
    end
    local function near(a, b, slack) return a ~= nil and math.abs(a - b) <= (slack or 2) end

    -- A one-second mix from old to new: a, keyed by both, halfway at half a second; b,
    -- keyed by old only, moves on with it (from 25 at the switch) and stays once the mix is
    -- over; c, keyed by new only, is there well before; d turns the short way, through 180
    -- degrees; e's attachment is new's at once. Old's end and new's start come at the
    -- switch; old sends nothing more (its pong at 1 s falls in the mix), new its ping.
    local node = skeleton({ { "old", "new", 1 } })
    node:setAnimation(0, "new", true)
    frames(1)
    check(seenRows.e and seenRows.e.width == 24, "an attachment key is not blended")
    frames(29)
    check(near(at("a"), 50) and near(at("b"), 50, 3) and near(at("c"), 100), "half a second into the mix: a halfway")
    check(near(at("d"), 200 - 30), "a rotation takes the short way round")
    frames(30)
    check(near(at("a"), 100) and near(at("b"), 75, 3), "the mix over: a at new's pose, b where old left it")
    frames(30)
    check(near(at("b"), 75, 3), "and b stays there")
    check(table.concat(events, ", ") == "end old, start new, event new ping", "the notices: " .. table.concat(events, ", "))
    -- A switch during a mix drops the animation mixing out: a jumps to new's pose.
    node:setMix("new", "third", 1)
    node:setAnimation(0, "old", true)
    frames(1)
    check(near(at("a"), 0), "new to old: no mix that way round")
    node:setAnimation(0, "new", true)
    frames(30)
    node:setAnimation(0, "third", true)
    frames(1)
    check(near(at("a"), 102), "a switch during a mix: the pose jumps to the one mixing in")
    node:removeFromParent()

    -- The duration last set counts, read at the switch; 0 or less switches at once; the
    -- time scale speeds a mix up; a queued animation's turn mixes too.
    for _, case in ipairs({
        { "set 1 then 0.5", { { "old", "new", 1 }, { "old", "new", 0.5 } }, 15, 50 },
        { "set 0.5 after the switch", { { "old", "new", 1 } }, 30, 50, function(n) n:setMix("old", "new", 0.5) end },
        { "0", { { "old", "new", 0 } }, 1, 100 }, { "-1", { { "old", "new", -1 } }, 1, 100 },
        { "time scale 2", { { "old", "new", 1 } }, 15, 50, nil, 2 },
    }) do
        node = skeleton(case[2])
        if case[6] then node:setTimeScale(case[6]) end
        node:setAnimation(0, "new", true)
        if case[5] then case[5](node) end
        frames(case[3])
        check(near(at("a"), case[4]), "a mix of " .. case[1] .. ": " .. tostring(at("a")))
        node:removeFromParent()
    end
    node = skeleton({ { "old", "new", 1 } })
    node:setAnimation(0, "old", false)
    node:addAnimation(0, "new", true, 0.5)
    frames(60)
    check(near(at("a"), 50), "a queued animation's turn mixes: " .. tostring(at("a")))
    node:removeFromParent()

    -- A new animation that does not loop and ends first (short, a quarter second) holds its
    -- last pose until the mix is over: its complete at its end, its end with the mix.
    node = skeleton({ { "old", "short", 1 } })
    node:setAnimation(0, "short", false)
    frames(30)
    check(near(at("a"), 30) and table.concat(events, ", ") == "end old, start short, complete short",
          "short, half a second into the mix: " .. table.concat(events, ", "))
    frames(31)
    check(near(at("a"), 60) and events[#events] == "end short", "the mix over: short's last pose, and its end")
    node:removeFromParent()
    rowProbe:removeFromParent()
end

-- ---- Builder files ----
do
    local reader = st.SBProxy:create():createSBReader()
    local card = reader:load("card.sbi")
    check(tolua.type(card) == "st.Layer", "card.sbi: its root")
    local size = card:getContentSize()
    check(size.width == 120 and size.height == 40 and card:getChildrenCount() == 1, "its size and child")
    check(card:getChildren()[1]:getPositionX() == 30, "the child's place")
    local marker = st.SBProxy:create():createSBReader():load("marker.sbi")
    check(tolua.type(marker) == "st.Node" and marker:getChildrenCount() == 0, "marker.sbi: one node")
    check(marker:getPositionX() == 30 and marker:getPositionY() == 20, "marker.sbi: its position")
    check(st.SBProxy:create():createSBReader():load(scratch("word.sbi", "ibcc\5\0\0\0\0\1\1\2")) == nil,
          "a version written as a 32-bit word: nil")
    check(st.SBProxy:create():createSBReader():load(scratch("old.sbi", "ibcc\4\0")) == nil, "another version: nil")
    check(st.SBProxy:create():createSBReader():load(scratch("short.sbi", "ibcc\12")) == nil, "bytes that end early: nil")
    check(st.SBProxy:create():createSBReader():load(scratch("cut.sbi", "ibcc\5")) == nil,
          "a document cut off after one byte of its version: nil")
    quiet("a missing document")
    check(st.SBProxy:create():createSBReader():load("missing.sbi") == nil, "a missing file: nil")
    loud()
    -- A reader made with new() knows no class; one made from a reader reads as that one.
    check(st.SBReader:new():load("marker.sbi") == nil, "a reader of new(): no class, nil")
    check(st.SBReader:new(st.SBProxy:create():createSBReader()):load("marker.sbi") ~= nil, "new(reader): as that reader")
    -- Before any load a reader has a manager of its own, which the first document takes; a
    -- later document gets its own. nil is refused.
    local fresh = st.SBProxy:create():createSBReader()
    local own = fresh:getActionManager()
    check(own ~= nil and own:getRootNode() == nil, "a reader's manager before any load")
    fresh:setActionManager(nil)
    check(fresh:getActionManager() == own, "setActionManager(nil): refused")
    local first = fresh:load("marker.sbi")
    check(fresh:getActionManager() == own and own:getRootNode() == first, "the first document's manager: that one")
    local second = fresh:load("card.sbi")
    check(fresh:getActionManager() ~= own and fresh:getActionManager():getRootNode() == second,
          "the manager of the document read last")
end

-- ---- Builder sequences: the reader does not start the one to play at first ----
do
    local reader = st.SBProxy:create():createSBReader()
    local pulse = reader:load("pulse.sbi")
    check(tolua.type(pulse) == "st.Node" and pulse:getPositionX() == 10 and pulse:getPositionY() == 20,
          "pulse.sbi: its node")
    local manager = reader:getActionManager()
    check(manager:getAutoPlaySequenceId() == 0 and manager:getRunningSequenceName() == nil,
          "pulse.sbi: the sequence to play at first is not started")
    check(manager:getSequenceDuration("pulse") == 1, "pulse.sbi: one second long")
    scene:addChild(pulse)
    manager:runAnimationsForSequenceNamed("pulse")
    for _ = 1, 30 do director:mainLoop() end
    local x = pulse:getPositionX()
    check(x > 10 and x < 70 and pulse:getPositionY() == 20 and manager:getRunningSequenceName() == "pulse",
          "pulse.sbi: half a second in, on its way: " .. x)
    for _ = 1, 40 do director:mainLoop() end
    check(pulse:getPositionX() == 70 and manager:getRunningSequenceName() == nil and
          manager:getLastCompletedSequenceName() == "pulse", "pulse.sbi: at its last keyframe, ended")
    -- The reader is gone at the end of its frame; the manager lives with the root.
    check(tolua.isnull(reader) and select("#", reader:getActionManager()) == 0, "the reader is gone, and says nothing")
    check(not tolua.isnull(manager) and manager:getSequenceDuration("pulse") == 1, "the manager lives with its root")
    -- A name or id that no sequence has: logged with the document's name, nothing runs.
    manager:runAnimationsForSequenceNamed("pulse")
    manager:runAnimationsForSequenceNamed("nowhere")
    manager:runAnimationsForSequenceIdTweenDuration(5, 0)
    check(manager:getRunningSequenceName() == "pulse", "an unknown sequence changes nothing")
    pulse:removeFromParent()
    director:mainLoop()
    check(tolua.isnull(manager), "the manager goes with its root")
    local kept = st.SBProxy:create():createSBReader()
    kept:retain()
    check(kept:load("pulse.sbi") ~= nil, "pulse.sbi, read by a retained reader")
    director:mainLoop()
    check(not tolua.isnull(kept) and kept:getActionManager():getSequenceDuration("pulse") == 1,
          "a retained reader keeps its manager")
    kept:release()

    -- A member of a document that is not script-controlled reaches no list, without a line.
    quiet("the member of a plain document")
    local plain = st.SBProxy:create():createSBReader()
    check(st.SBProxy:create():readSBFromFile("pulse", plain) ~= nil, "pulse.sbi with the proxy as owner")
    check(#plain:getOwnerOutletNames() == 0 and #plain:getOwnerCallbackNames() == 0, "a plain document's lists: empty")
    loud()

    -- Its keyframes' type 0 (byte 48) made 99: refused, as a property of that type is.
    local bytes = readSample("pulse.sbi")
    check(bytes:byte(48) == 1, "pulse.sbi: the keyframes' type")
    check(st.SBProxy:create():createSBReader():load(scratch("odd.sbi", bytes:sub(1, 47) .. "\192\4" .. bytes:sub(49)))
          == nil, "a keyframe of type 99: nil")
end

-- ---- Script-controlled builder documents ----
do
    local proxy = st.SBProxy:create()
    local reader = proxy:createSBReader()
    local panel = proxy:readSBFromFile("panel", reader)
    check(tolua.type(panel) == "st.Layer" and panel:getChildrenCount() == 8, "panel.sbi: its root")
    local manager = reader:getActionManager()
    local function list(values) return table.concat(values, " ") end
    check(manager:getDocumentControllerName() == "Panel", "panel.sbi: the controller name")
    check(list(reader:getOwnerOutletNames()) == "okItem", "the owner's members: " .. list(reader:getOwnerOutletNames()))
    check(list(reader:getOwnerCallbackNames()) == "onOk onPress" and list(reader:getOwnerCallbackControlEvents()) == "1 1",
          "the owner's handlers and their events")
    check(list(manager:getDocumentOutletNames()) == "button", "the root's members")
    check(list(manager:getDocumentCallbackNames()) == "onAny" and list(manager:getDocumentCallbackControlEvents()) == "64",
          "a control block under another name is listed all the same")
    local item, button, ttf, bitmap, missing, tiles, odd, nested = (table.unpack or unpack)(panel:getChildren())
    check(rawequal(reader:getOwnerOutletNodes()[1], item) and rawequal(manager:getDocumentOutletNodes()[1], button),
          "the members' nodes")
    -- Labels: a TTF label at (0, 0), a bitmap-font label at (0.5, 0.5).
    check(tolua.type(ttf) == "st.Label" and ttf:getAnchorPoint().x == 0 and ttf:getAnchorPoint().y == 0,
          "an STLabelTTF label is anchored at (0, 0)")
    check(tolua.type(bitmap) == "st.Label" and bitmap:getAnchorPoint().x == 0.5, "an STLabelBMFont label at (0.5, 0.5)")
    -- Pictures from the game folder; a missing one gives a sprite of size 0 (and its line).
    check(missing:getContentSize().width == 0 and tiles:getContentSize().width == 16, "the sprites' pictures")
    -- A position and a scale under names no class reads: logged, and applied.
    check(odd:getPositionX() == 5 and odd:getPositionY() == 6 and odd:getScaleX() == 2, "offset and zoom applied")
    -- The SBFile node names pulse.png: pulse.sbi is read, and it plays its first sequence.
    check(tolua.type(nested) == "st.Node" and nested:getChildrenCount() == 0, "the nested document's root")
    local nestedManager
    for i, node in ipairs(reader:getNodesWithAnimationManagers()) do
        if rawequal(node, nested) then nestedManager = reader:getAnimationManagersForNodes()[i] end
    end
    check(nestedManager ~= nil and nestedManager:getRunningSequenceName() == "pulse",
          "a nested document starts its sequence")
    check(nestedManager:getMemberNameOfParent() == "pulse" and nestedManager:getParentManagerName() == manager:getSelfName(),
          "the nested document's member and parent")

    -- setCallback: a menu item's function hears its tag, itself and the event.
    local heard = {}
    proxy:setCallback(item, function(tag, sender, event)
        heard[#heard + 1] = ("%d %s %s"):format(tag, tostring(rawequal(sender, item)), event)
    end)
    item:selected()
    item:unselected()
    item:activate()
    check(table.concat(heard, ", ") == "7 true selected, 7 true unselected, 7 true clicked",
          "the menu item's events: " .. table.concat(heard, ", "))
    local pressed = {}
    proxy:setCallback(button, function(control, event) pressed[#pressed + 1] = event end)
    button:sendActionsForControlEvents(1)
    button:sendActionsForControlEvents(32)
    check(list(pressed) == "1", "a control's function, for touch down by default")

    -- The pictures are not looked for beside the document, but under the reader's root path.
    for _, name in ipairs({ "pulse.sbi", "font.fnt", "font.png" }) do scratch(name, readSample(name)) end
    scratch("nothere.png", readSample("tiles.png"))
    local beside = st.SBProxy:create():createSBReader():load(scratch("panel.sbi", readSample("panel.sbi")))
    check(beside:getChildren()[5]:getContentSize().width == 0, "a picture beside the document is not used")
    local rooted = st.SBProxy:create():createSBReader()
    rooted:setSBRootPath(folder .. "/")
    local under = rooted:load("panel.sbi")
    check(under:getChildren()[5]:getContentSize().width == 16 and under:getChildren()[6]:getContentSize().width == 0,
          "the pictures under the root path")
end

-- The page's encodings of builder documents. A whole number M >= 1: as many zero bits as M has binary digits less one, then its
-- digits from the highest, filling each byte from its lowest bit.
local function whole(m)
    local digits = {}
    while m > 0 do
        table.insert(digits, 1, m % 2)
        m = math.floor(m / 2)
    end
    local bits = {}
    for _ = 2, #digits do bits[#bits + 1] = 0 end
    for _, digit in ipairs(digits) do bits[#bits + 1] = digit end
    local bytes = {}
    for i = 1, #bits, 8 do
        local byte = 0
        for b = 0, 7 do byte = byte + (bits[i + b] or 0) * 2 ^ b end
        bytes[#bytes + 1] = string.char(byte)
    end
    return table.concat(bytes)
end
local function uint(n) return whole(n + 1) end
local function sint(s) return whole(s >= 0 and 2 * s + 1 or -2 * s) end
check(uint(100) == "\192\20" and sint(-1) == "\2" and sint(30) == "\224\5", "the page's whole numbers")
-- A number: its own tag for 0, 1, -1 and 0.5, tag 4 for a whole number, else tag 5
-- and a little-endian 32-bit float (normal numbers only).
local function number(x)
    local tags = { [0] = "\0", [1] = "\1", [-1] = "\2", [0.5] = "\3" }
    if tags[x] then return tags[x] end
    if x == math.floor(x) then return "\4" .. sint(x) end
    local mantissa, exponent = math.frexp(math.abs(x))
    local bits = (x < 0 and 2 ^ 31 or 0) + (exponent + 126) * 2 ^ 23 + (mantissa * 2 - 1) * 2 ^ 23
    local bytes = {}
    for i = 1, 4 do
        bytes[i] = string.char(bits % 256)
        bits = math.floor(bits / 256)
    end
    return "\5" .. table.concat(bytes)
end

-- ---- A builder document written from the page's byte tables ----
do
    -- Names are numbered in the order first used; the string table is written last.
    local strings, index = {}, {}
    local function name(text)
        if not index[text] then
            strings[#strings + 1] = text
            index[text] = #strings - 1
        end
        return uint(index[text])
    end
    local function prop(kind, propName, value, platform)
        return uint(kind) .. name(propName) .. string.char(platform or 0) .. value
    end
    local function xy(x, y, kind) return number(x) .. number(y) .. (kind and uint(kind) or "") end
    -- A node of a script-controlled document; animated: { { sequence id, { { name, type,
    -- { keyframe bytes, ... } }, ... } }, ... }.
    local function node(class, props, children, member, animated)
        local out = { name(class), name(""), member and uint(member[1]) .. name(member[2]) or uint(0) }
        out[#out + 1] = uint(#(animated or {}))
        for _, sequence in ipairs(animated or {}) do
            out[#out + 1] = uint(sequence[1]) .. uint(#sequence[2])
            for _, property in ipairs(sequence[2]) do
                out[#out + 1] = name(property[1]) .. uint(property[2]) .. uint(#property[3]) .. table.concat(property[3])
            end
        end
        out[#out + 1] = uint(#props) .. uint(0) .. table.concat(props)
        out[#out + 1] = uint(#(children or {})) .. table.concat(children or {})
        return table.concat(out)
    end
    local function keyframe(time, easing, value, option)
        return number(time) .. uint(easing) .. (option and number(option) or "") .. value
    end

    -- Three sequences: "spin" (1 s, callbacks at 0.5 s and at its end for the root, then
    -- "fade"), "fade" (half a second, then "stray"), and "stray" (a quarter second, then the
    -- sequence 9, which is none).
    local sequences = uint(3)
        .. number(1) .. name("spin") .. uint(0) .. sint(1)
        .. uint(2) .. number(0.5) .. name("onHalf") .. uint(1) .. number(1) .. name("onEnd") .. uint(1) .. uint(0)
        .. number(0.5) .. name("fade") .. uint(1) .. sint(2) .. uint(0) .. uint(0)
        .. number(0.25) .. name("stray") .. uint(2) .. sint(9) .. uint(0) .. uint(0)
    local button = node("STControlButton", {
        prop(0, "position", xy(50, 50, 0)),
        prop(24, "title|1", name("Go")), prop(24, "title|2", name("Going")), prop(24, "title|3", name("Gone")),
        prop(26, "titleTTFSize|1", number(20) .. uint(0)),
        prop(1, "preferedSize", xy(80, 30, 0)),
        prop(25, "stControl", name("onPress") .. uint(2) .. uint(32)),
        prop(6, "tag", sint(99), 7),                        -- another platform's: read and skipped
        prop(6, "tag", sint(5)),
    }, nil, { 1, "goButton" })
    local item = node("STMenuItemImage", {
        prop(0, "position", xy(150.25, -12.5, 0)),
        prop(10, "normalSpriteFrame", name("") .. name("tiles.png")),
        prop(21, "block", name("onTap") .. uint(2)),
        prop(6, "tag", sint(-3)),
    }, nil, { 2, "tapItem" })
    -- The rotation is in the file, the visibility is not; "fade" animates neither.
    local spinner = node("STLayerColor", {
        prop(1, "contentSize", xy(10, 10, 0)), prop(13, "color", "\0\128\255"), prop(5, "rotation", number(0)),
    }, nil, nil, {
        { 0, { { "rotation", 5, { keyframe(0, 4, number(0), 2), keyframe(1, 4, number(90), 2) } },
               { "visible", 9, { keyframe(0, 0, "\1"), keyframe(0.75, 0, "\0") } } } },
        { 1, { { "opacity", 12, { keyframe(0, 20, "\255"), keyframe(0.5, 1, "\55") } },
               { "tag", 6, { keyframe(0, 1, ""), keyframe(0.5, 1, "") } } } },
    })
    local root = node("STLayer", { prop(1, "contentSize", xy(200, 100, 0)) }, {
        button, node("STMenu", {}, { item }), spinner,
        node("STLabelTTF", { prop(18, "string", name("hi")), prop(20, "horizontalAlignment", sint(5)) }),
        node("STScrollView", { prop(20, "direction", sint(7)) }),
        node("STParticleSystemQuad", { prop(20, "emitterMode", sint(3)) }),
        node("SBFile", { prop(23, "sbFile", name("marker.png")), prop(6, "tag", sint(4)) }),
        node("SBFile", { prop(23, "sbFile", name("gone.doc")) }),
    })
    local body = sequences .. sint(-1) .. root
    local head = { "ibcc", uint(5), "\1", uint(#strings) }
    for _, text in ipairs(strings) do head[#head + 1] = string.char(math.floor(#text / 256), #text % 256) .. text end

    local reader = st.SBProxy:create():createSBReader()
    local hud = reader:load(scratch("hud.sbi", table.concat(head) .. body))
    check(tolua.type(hud) == "st.Layer" and hud:getChildrenCount() == 8, "hud.sbi: its root")
    local kids = hud:getChildren()
    local control, menu, layer, marker = kids[1], kids[2], kids[3], kids[7]
    -- marker.sbi's root, at (30, 20) in its own file, takes the SBFile node's place and tag.
    check(tolua.type(marker) == "st.Node" and marker:getPositionX() == 0 and marker:getPositionY() == 0 and
          marker:getTag() == 4, "a nested root takes the SBFile node's position and tag")
    check(tolua.type(control) == "st.ControlButton" and control:getTag() == 5, "the button, another platform's tag skipped")
    check(control:getTitleForState(1) == "Go" and control:getTitleForState(2) == "Going" and control:getTitleForState(4) == "Gone",
          "the titles of the file's states 1, 2 and 3")
    check(control:getTitleTTFSizeForState(1) == 20 and control:getPreferredSize().width == 80, "the title's size, the button's")
    local menuItem = menu:getChildren()[1]
    check(tolua.type(menuItem) == "st.MenuItemImage" and menuItem:getTag() == -3, "the menu item")
    check(menuItem:getContentSize().width == 16 and menuItem:getPositionX() == 150.25 and menuItem:getPositionY() == -12.5,
          "its picture, shown whole; a float and a negative number")
    local manager = reader:getActionManager()
    local function list(values) return table.concat(values, " ") end
    check(list(reader:getOwnerOutletNames()) == "tapItem" and list(manager:getDocumentOutletNames()) == "goButton",
          "the members")
    check(list(reader:getOwnerCallbackNames()) == "onPress onTap" and list(reader:getOwnerCallbackControlEvents()) == "32 1",
          "the handlers")
    check(list(manager:getKeyframeCallbacks()) == "1:onHalf 1:onEnd", "the callback keyframes")

    local halves, ends = 0, 0
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() halves = halves + 1 end), "1:onHalf")
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() ends = ends + 1 end), "1:onEnd")
    scene:addChild(hud)
    manager:runAnimationsForSequenceNamed("spin")
    for _ = 1, 50 do director:mainLoop() end
    check(halves == 1 and not layer:isVisible() and layer:getRotation() > 45, "spin at 0.8 s: called back, hidden, turning")
    for _ = 1, 15 do director:mainLoop() end
    check(manager:getRunningSequenceName() == "fade" and manager:getLastCompletedSequenceName() == "spin", "fade follows spin")
    check(halves == 1 and ends == 1, "the callback at spin's very end is called, before fade starts")
    -- fade sets the rotation back to the file's, and leaves the visibility, which the file does not set.
    check(layer:getRotation() == 0 and not layer:isVisible(), "only the properties the file sets go back")
    for _ = 1, 40 do director:mainLoop() end
    -- The file does not set the opacity: fade's value at its very end stays as stray plays.
    check(layer:getOpacity() == 55 and manager:getLastCompletedSequenceName() == "fade" and
          manager:getRunningSequenceName() == "stray", "fade, of an unknown easing, ends at its last keyframe's value")
    -- "stray" chains on to the sequence 9, which is none: logged, and nothing more runs.
    manager:runAnimationsForSequenceNamed("stray")
    for _ = 1, 20 do director:mainLoop() end
    check(manager:getRunningSequenceName() == nil and manager:getLastCompletedSequenceName() == "stray", "stray ends")
    -- A callback at spin's very end that plays a sequence replaces fade, which follows spin.
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() manager:runAnimationsForSequenceNamed("stray") end),
                                           "1:onEnd")
    manager:runAnimationsForSequenceNamed("spin")
    for _ = 1, 64 do director:mainLoop() end
    check(manager:getRunningSequenceName() == "stray" and manager:getLastCompletedSequenceName() == "spin",
          "the callback's sequence, not fade")
    for _ = 1, 20 do director:mainLoop() end
    hud:removeFromParent()

    -- Later documents of this block: each starts a string table of its own.
    local function documentBytes(sequenceBytes, rootBytes)
        local header = { "ibcc", uint(5), "\1", uint(#strings) }
        for _, text in ipairs(strings) do header[#header + 1] = string.char(math.floor(#text / 256), #text % 256) .. text end
        strings, index = {}, {}
        return table.concat(header) .. sequenceBytes .. sint(-1) .. rootBytes
    end
    strings, index = {}, {}

    -- Each class: the node scripts get, and what getNodeTypeName says of it.
    local kinds = {
        { "STNode", "st.Node", "No Support" }, { "STLayer", "st.Layer", "st.Layer" },
        { "STLayerColor", "st.LayerColor", "st.LayerColor" }, { "STLayerGradient", "st.LayerGradient", "st.LayerGradient" },
        { "STSprite", "st.Sprite", "st.Sprite" }, { "STLabelBMFont", "st.Label", "st.Label" },
        { "STLabelTTF", "st.Label", "st.Label" }, { "STScale9Sprite", "st.Scale9Sprite", "st.Scale9Sprite" },
        { "STScrollView", "st.ScrollView", "st.Layer" }, { "STMenu", "st.Menu", "st.Menu" },
        { "STMenuItemImage", "st.MenuItemImage", "st.MenuItemImage" },
        { "STControlButton", "st.ControlButton", "st.ControlButton" },
        { "STParticleSystemQuad", "st.ParticleSystemQuad", "st.ParticleSystemQuad" },
    }
    local records = {}
    for i, kind in ipairs(kinds) do records[i] = node(kind[1], { prop(6, "tag", sint(i)) }) end
    records[#records + 1] = node("SBFile", { prop(23, "sbFile", name("card.png")), prop(6, "tag", sint(20)) })
    records[#records + 1] = node("SBFile", { prop(23, "sbFile", name("gone.doc")), prop(6, "tag", sint(21)) })
    local proxy = st.SBProxy:create()
    local all = st.SBProxy:create():createSBReader():load(scratch("kinds.sbi", documentBytes(uint(0), node("STNode", {}, records))))
    check(all ~= nil, "kinds.sbi")
    for i, kind in ipairs(kinds) do
        local built = all:getChildByTag(i)
        check(tolua.type(built) == kind[2] and proxy:getNodeTypeName(built) == kind[3],
              kind[1] .. ": " .. tolua.type(built) .. ", " .. tostring(proxy:getNodeTypeName(built)))
    end
    local card = all:getChildByTag(20)
    check(tolua.type(card) == "st.Layer" and proxy:getNodeTypeName(card) == "st.Layer", "an SBFile node: the nested root's")
    local empty = all:getChildByTag(21)
    check(tolua.type(empty) == "st.Node" and empty:getChildrenCount() == 0 and proxy:getNodeTypeName(empty) == "No Support",
          "the SBFile node of a document not read: an empty st.Node")
    check(all:getChildrenCount() == #kinds + 2 and #all:getChildren() == #kinds + 1, "counted, but not in getChildren()")
    check(all:getChildByTag(21) ~= nil and tolua.type(all:getChildByTag(21)) == "st.Node", "getChildByTag gives it")
    check(proxy:getNodeTypeName(nil) == nil and proxy:getNodeTypeName(st.Control:create()) == "st.Layer" and
          proxy:getNodeTypeName(st.MenuItemFont:create("x")) == "st.MenuItemFont" and
          proxy:getNodeTypeName(st.Scene:create()) == "No Support", "getNodeTypeName: the first class of its list")

    -- Nested documents that are not read, found from the scratch folder.
    local files = st.FileUtils:getInstance()
    local searchPaths = files:getSearchPaths()
    files:addSearchPath(folder)
    scratch("broken.sbi", "ibcc\12")
    local outer = st.SBProxy:create():createSBReader():load(scratch("outer.sbi", documentBytes(uint(0),
        node("STNode", {}, { node("SBFile", { prop(23, "sbFile", name("broken.doc")) }) }))))
    check(outer ~= nil and outer:getChildrenCount() == 1 and #outer:getChildren() == 0, "a broken nested document: its empty node")
    scratch("self.sbi", documentBytes(uint(0), node("STNode", {}, { node("SBFile", { prop(23, "sbFile", name("self.png")) }) })))
    local loop = st.SBProxy:create():createSBReader():load("self.sbi")
    check(loop ~= nil and loop:getChildrenCount() == 1 and #loop:getChildren() == 0, "a document naming itself: not read again")
    scratch("ping.sbi", documentBytes(uint(0), node("STNode", {}, { node("SBFile", { prop(23, "sbFile", name("pong.doc")) }) })))
    scratch("pong.sbi", documentBytes(uint(0), node("STNode", {}, { node("SBFile", { prop(23, "sbFile", name("ping.doc")) }) })))
    local ring = st.SBProxy:create():createSBReader():load("ping.sbi")
    local pong = ring and ring:getChildren()[1]
    check(pong ~= nil and pong:getChildrenCount() == 1 and #pong:getChildren() == 0,
          "a document naming one it is nested in: not read again")

    -- The limits: documents that hold the next under an SBFile child of their root stop at
    -- 128 (node records nest 256 deep across documents); documents whose roots are SBFile
    -- nodes at 256 (documents nest 256 deep), as one empty node.
    local function chain(prefix, count, rootIsFile)
        for i = 1, count do
            local nextFile = prop(23, "sbFile", name(prefix .. (i + 1) .. ".doc"))
            local root
            if i == count then root = node("STNode", { prop(6, "tag", sint(i)) })
            elseif rootIsFile then root = node("SBFile", { nextFile, prop(6, "tag", sint(i)) })
            else root = node("STNode", { prop(6, "tag", sint(i)) }, { node("SBFile", { nextFile }) }) end
            scratch(prefix .. i .. ".sbi", documentBytes(uint(0), root))
        end
    end
    chain("under", 130, false)
    local levels, last = 0, st.SBProxy:create():createSBReader():load("under1.sbi")
    check(last ~= nil and last:getTag() == 1, "a chain of documents under SBFile children")
    while true do
        levels = levels + 1
        local below = last:getChildren()[1]
        if not below then break end
        last = below
    end
    check(levels == 128 and last:getChildrenCount() == 1, "128 documents, the last with its SBFile node empty: " .. levels)
    -- Node records 257 deep in the document loaded: nil. The line names where the 257th
    -- starts: after 19 bytes of header, strings and sequences, 256 records of 7 bytes.
    local deep = node("STNode", {})
    for _ = 2, 257 do deep = node("STNode", {}, { deep }) end
    check(st.SBProxy:create():createSBReader():load(scratch("deep.sbi", documentBytes(uint(0), deep))) == nil,
          "node records 257 deep: nil")
    chain("file", 300, true)
    for _, read in ipairs({
        function() return st.SBProxy:create():createSBReader():load("file1.sbi") end,
        function() return proxy:readSBFromFile("file1", proxy:createSBReader()) end,
    }) do
        local cut = read()
        check(cut ~= nil and tolua.type(cut) == "st.Node" and cut:getChildrenCount() == 0 and cut:getTag() == 1 and
              proxy:getNodeTypeName(cut) == "No Support", "a chain of SBFile roots, cut at 256: one empty node")
    end
    -- However long the chain, what lies past the cut is not read.
    chain("long", 10000, true)
    local long = st.SBProxy:create():createSBReader():load("long1.sbi")
    check(long ~= nil and long:getChildrenCount() == 0 and long:getTag() == 1, "a chain of 10,000 documents: cut at 256")
    files:setSearchPaths(searchPaths)
end

-- ---- Builder easings: the rate is an exponent, the period a fraction of the way ----
do
    -- Strings: 0 "e", 1 "STNode", 2 "position", 3 "tag". One node per case, moving x from 0
    -- to 100 between keyframes at 0 and `span` seconds with the easing and option given.
    local cases = {
        { 2, 2, 1, 0.5, 25 }, { 2, 3, 1, 0.5, 12.5 }, { 3, 2, 1, 0.25, 50 },
        { 4, 3, 1, 0.25, 6.25 }, { 4, 3, 1, 0.75, 93.75 },
        -- elastic out, 1 + 2^(-10t) sin((t - p/4) 2 pi / p): at t = 0.375, 100 for the period 0.5
        -- and 107.4 for 0.25, over a span of 1 s or 2 s alike (the period is of the span)
        { 6, 0.5, 1, 0.375, 100 }, { 6, 0.25, 1, 0.375, 100 * (1 + 2 ^ -3.75) }, { 6, 0.5, 2, 0.75, 100 },
        -- elastic in and out with the period 0 takes 0.45
        { 7, 0, 1, 0.25, 100 * -0.5 * 2 ^ -5 * math.sin((-0.5 - 0.45 / 4) * 2 * math.pi / 0.45) },
        -- elastic in, -2^(10(t - 1)) sin((t - 1 - p/4) 2 pi / p); a negative period works as its size
        { 5, 0.3, 1, 0.5, 100 * -(2 ^ -5) * math.sin((-0.5 - 0.075) * 2 * math.pi / 0.3) },
        { 6, -0.5, 1, 0.375, 100 }, { 2, 1, 1, 0.5, 50 },
        -- A rate of 0: 2 all of the way at once, 3 none until the end, 4 half, where it stays
        -- after the sequence (2 s) too; a rate below 0, or a period of 0 for 5 or 6: no number.
        { 2, 0, 1, 0.25, 100 }, { 3, 0, 1, 0.75, 0 }, { 3, 0, 1, 1.5, 100 }, { 4, 0, 1, 2.5, 50 },
        { 2, -1, 1, 0.5, 0 / 0 }, { 3, -2, 1, 2.5, 0 / 0 }, { 6, 0, 1, 0.5, 0 / 0 }, { 5, 0, 1, 2.5, 0 / 0 },
    }
    local children = {}
    for i, c in ipairs(cases) do
        local easing, option, span = c[1], c[2], c[3]
        children[i] = uint(1) .. uint(0)                                      -- STNode, no member
            .. uint(1) .. uint(0) .. uint(1) .. uint(2) .. uint(0) .. uint(2)   -- sequence 0: position, type 0, 2 keyframes
            .. number(0) .. uint(easing) .. number(option) .. number(0) .. number(0)
            .. number(span) .. uint(1) .. number(100) .. number(0)
            .. uint(2) .. uint(0)                                             -- two regular properties
            .. uint(0) .. uint(2) .. "\0" .. number(0) .. number(0) .. uint(0)  -- position (0, 0)
            .. uint(6) .. uint(3) .. "\0" .. sint(i)                          -- tag i
            .. uint(0)
    end
    -- The sequence "e", 2 s, with a callback keyframe "onTick" for the root at 0.5 s.
    local body = uint(1) .. number(2) .. uint(0) .. uint(0) .. sint(-1) .. uint(1) .. number(0.5) .. uint(4) .. uint(1)
        .. uint(0) .. sint(-1)
        .. uint(1) .. uint(0) .. uint(0) .. uint(0) .. uint(0) .. uint(#cases) .. table.concat(children)
    local strings = { "e", "STNode", "position", "tag", "onTick" }
    local head = { "ibcc", uint(5), "\0", uint(#strings) }
    for _, text in ipairs(strings) do head[#head + 1] = string.char(0, #text) .. text end
    local reader = st.SBProxy:create():createSBReader()
    local eased = reader:load(scratch("eased.sbi", table.concat(head) .. body))
    check(eased ~= nil and eased:getChildrenCount() == #cases, "eased.sbi")
    scene:addChild(eased)
    local actions = director:getActionManager()
    local manager = reader:getActionManager()
    for i, c in ipairs(cases) do
        manager:runAnimationsForSequenceNamed("e")
        -- Past the keyframes' half second in two steps, as frames go: a value that became no
        -- number there stays so.
        local half = math.min(c[4], 0.5)
        actions:update(0)
        actions:update(half)
        actions:update(c[4] - half)
        local x = eased:getChildByTag(i):getPositionX()
        local nan = c[5] ~= c[5]
        check(nan and x ~= x or not nan and math.abs(x - c[5]) < 0.01,
              ("easing %d, option %g, at %g s of %g: %g, not %g"):format(c[1], c[2], c[4], c[3], x, c[5]))
    end
    -- The document is not script-controlled: its callback keyframe calls no script.
    local ticks = 0
    check(#manager:getKeyframeCallbacks() == 0, "a plain document lists no callback keyframe")
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() ticks = ticks + 1 end), "1:onTick")
    manager:runAnimationsForSequenceNamed("e")
    for _ = 1, 45 do director:mainLoop() end
    check(ticks == 0, "and its callback keyframe calls no script")
    eased:removeFromParent()
end

-- ---- Images, sounds and 3D models ----
do
    local textures = director:getTextureCache()
    check(textures:addImage("tiles.png"):getPixelsWide() == 16, "tiles.png")
    check(textures:addImage("tiles.gz"):getPixelsWide() == 16, "tiles.gz: a gzipped PNG")
    check(st.Sprite:create("missing.png") == nil, "a missing picture: nil")
    check(st.Sprite:create(scratch("text.png", "not a picture")) == nil, "bytes of no picture: nil")

    local NOTHING_PLAYED = 0xFEEDBAB
    local audio = st.SimpleAudioEngine:getInstance()
    check(audio:playEffect("tone.wav") ~= NOTHING_PLAYED, "tone.wav plays")
    check(audio:playEffect(scratch("float.wav", "RIFF\36\0\0\0WAVEfmt \16\0\0\0\3\0\1\0\64\31\0\0\0\125\0\0\4\0\32\0" ..
        "data\4\0\0\0\0\0\0\0")) == NOTHING_PLAYED, "a float wave file: nothing played")
    check(audio:playEffect("missing.wav") == NOTHING_PLAYED, "a missing sound: nothing played")
    check(audio:playEffect(scratch("noise.ogg", "not a sound")) == NOTHING_PLAYED, "bytes of no sound: nothing played")

    check(st.Sprite3D:create("triangle.obj") ~= nil and st.Sprite3D:create("triangle.c3t") ~= nil, "the models")
    check(st.Animation3D:create("triangle.c3t"):getDuration() == 2, "the model's animation")
    check(st.Sprite3D:create("missing.c3t") == nil and st.Sprite3D:create("triangle.fbx") == nil,
          "a missing model and another format: nil")
    check(st.Sprite3D:create(scratch("lost.obj", "mtllib lost.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")) == nil,
          "a model naming a missing material library: nil")
    check(st.Sprite3D:create("missing.obj") == nil, "a missing OBJ model: nil")
end

-- ---- 3D models: the skin moves vertices, the animation's rules, OBJ faces ----
do
    local GREEN = "0,255,0,255"
    local arm = st.Sprite3D:create("arm.c3t")
    check(arm ~= nil, "arm.c3t")
    arm:setPosition(250, 150)
    scene:addChild(arm)
    local animation = st.Animation3D:create("arm.c3t")
    check(animation ~= nil and animation:getDuration() == 2, "arm.c3t's two-second animation")
    -- The animation under a name it does not have is the same animation, cached apart.
    local named = st.Animation3D:create("arm.c3t", "no such name")
    check(named ~= nil and named:getDuration() == 2 and not rawequal(named, animation),
          "any name reads the bundle's one animation")
    -- Whether two points of the square's upper half are green after a frame: one 10
    -- points in from its left edge, one 30 points right of it.
    local function upperHalf()
        return pixelAfterFrame(260, 185) == GREEN, pixelAfterFrame(320, 185) == GREEN
    end
    local function playTo(action, seconds)
        action:startWithTarget(arm)
        action:step(0)
        if seconds > 0 then action:step(seconds) end
    end
    playTo(st.Animate3D:create(animation), 0)
    local left, right = upperHalf()
    check(left and not right, "at 0 s the square is at rest")
    check(pixelAfterFrame(270, 152) == GREEN, "its lower edge is drawn")
    playTo(st.Animate3D:create(animation), 2)
    left, right = upperHalf()
    check(not left and right, "at 2 s bone tip has moved the upper vertices 60 points right")
    check(pixelAfterFrame(270, 152) == GREEN, "bone base, not animated, keeps the lower edge")

    -- Copies of arm.c3t with one change, beside a copy of its picture.
    local text = readSample("arm.c3t")
    scratch("arm.png", readSample("arm.png"))
    local function variant(name, from, to)
        local changed, n = text:gsub(from, to)
        check(n >= 1, "arm.c3t holds " .. from)
        return scratch(name, changed)
    end
    -- A negative length: the action is over at its first frame, which shows the keys of time 0.
    local negative = st.Animation3D:create(variant("negative.c3t", '"length": 2,', '"length": -2,'))
    check(negative ~= nil and negative:getDuration() == -2, "a negative length is read as it is")
    arm:runAction(st.Animate3D:create(negative))
    director:mainLoop()
    check(arm:getNumberOfRunningActions() == 0, "an action of a negative length ends at its first frame")
    left, right = upperHalf()
    check(left and not right, "having shown the keys of time 0")
    -- Keys without a translation: tip has none while the animation plays, not its rest
    -- pose, and the upper vertices fall onto the lower edge.
    local turning = st.Animation3D:create(variant("turning.c3t", ', "translation": %[%d+, 40, 0%]', ""))
    playTo(st.Animate3D:create(turning), 1)
    left, right = upperHalf()
    check(not left and not right, "a channel without keys is none, not the rest pose")
    -- Key times that do not ascend: the channel is left out, and logged.
    local still = st.Animation3D:create(variant("still.c3t", '"keytime": 1,', '"keytime": 0,'))
    check(still ~= nil, "an animation whose keys do not ascend still loads")
    -- A bone the animation does not name keeps the place the last one left it in: tip,
    -- which turning left without a translation, holds the upper vertices on the lower edge.
    local carriedFile = variant("carried.c3t", '"boneId": "tip"', '"boneId": "base"')
    playTo(st.Animate3D:create(st.Animation3D:create(carriedFile)), 2)
    check(pixelAfterFrame(340, 225) ~= GREEN and pixelAfterFrame(315, 195) ~= GREEN, "tip stays where turning left it")
    arm:removeFromParent()
    -- A bone moves its children: base, moved 60 right and 40 up, takes tip (at rest on a
    -- fresh sprite) and the whole square along.
    local function animated(model, file, seconds)
        local sprite = st.Sprite3D:create(model)
        sprite:setPosition(250, 150)
        scene:addChild(sprite)
        local action = st.Animate3D:create(st.Animation3D:create(file))
        action:startWithTarget(sprite)
        action:step(0)
        action:step(seconds)
        return sprite
    end
    local carried = animated("arm.c3t", carriedFile, 2)
    check(pixelAfterFrame(270, 152) ~= GREEN and pixelAfterFrame(340, 225) == GREEN and pixelAfterFrame(315, 195) == GREEN,
          "a parent bone carries its child")
    carried:removeFromParent()
    -- Weights after the first count only above 0: a -1 on base leaves the upper vertices to tip.
    local weighed = animated(variant("weighed.c3t", "1,  1, 0, 0, 0,  1, 0, 0, 0", "1,  1, -1, 0, 0,  1, 0, 0, 0"), "arm.c3t", 2)
    check(pixelAfterFrame(260, 185) ~= GREEN and pixelAfterFrame(320, 185) == GREEN, "a negative second weight does not count")
    weighed:removeFromParent()

    -- Triangles running clockwise are their backs: not drawn.
    local back = st.Sprite3D:create(variant("back.c3t", "%[0, 1, 2, 0, 2, 3%]", "[0, 2, 1, 0, 3, 2]"))
    check(back ~= nil, "a model seen from behind loads")
    back:setPosition(250, 150)
    scene:addChild(back)
    check(pixelAfterFrame(270, 152) ~= GREEN and pixelAfterFrame(260, 185) ~= GREEN, "and is not drawn")
    back:removeFromParent()
    check(st.Sprite3D:create(variant("past.c3t", "%[0, 1, 2, 0, 2, 3%]", "[0, 1, 2, 0, 2, 4]")) == nil and
          st.Sprite3D:create(variant("minus.c3t", "%[0, 1, 2, 0, 2, 3%]", "[0, 1, 2, 0, 2, -1]")) == nil and
          st.Sprite3D:create(variant("few.c3t", '"indexnum": 6', '"indexnum": 7')) == nil,
          "an index past the last vertex, a negative one, fewer indices than indexnum: nil")
    check(st.Sprite3D:create(variant("short.c3t", '"vertexsize": 52', '"vertexsize": 53')) == nil,
          "fewer vertex numbers than vertexsize: nil")
    -- Vertex 2 bound to bone 1000 of the two skin bones: nil.
    check(st.Sprite3D:create(variant("far.c3t", "1, 1,  1, 0, 0, 0,  1, 0, 0, 0", "1, 1,  1, 0, 0, 0,  1000, 0, 0, 0")) == nil,
          "a vertex bound to a bone the skin does not have: nil")
    -- The blend indices that count: the first, and those of weights above 0; a fraction is
    -- dropped (1.5 is bone 1, -0.5 bone 0), so 2.5 is bone 2, past the last.
    for i, case in ipairs({
        { "1, 0, 0, 0,  2.5, 0, 0, 0", false }, { "1, 0, 0, 0,  -1, 0, 0, 0", false },
        { "0, 1, 0, 0,  1000, 1, 0, 0", false }, { "0.5, 0.5, 0, 0,  1, 7, 0, 0", false },
        { "0.5, 0.5, 0, 0,  1.5, -0.5, 0, 0", true }, { "1, 0, -1, 0,  1, 1000, -7, 99", true },
    }) do
        local model = st.Sprite3D:create(variant("bones" .. i .. ".c3t", "1, 1,  1, 0, 0, 0,  1, 0, 0, 0", "1, 1,  " .. case[1]))
        check((model ~= nil) == case[2], "blend weights and indices " .. case[1] .. (case[2] and ": load" or ": nil"))
    end
    -- A picture that cannot be loaded: the square is drawn opaque black, seen over green.
    local unseen = st.Sprite3D:create(variant("unseen.c3t", '"filename": "arm.png"', '"filename": "unseen.png"'))
    check(unseen ~= nil, "a bundle whose picture is missing loads")
    local backdrop = st.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 })
    scene:addChild(backdrop, -1)
    unseen:setPosition(250, 150)
    scene:addChild(unseen)
    check(pixelAfterFrame(270, 152) == "0,0,0,255" and pixelAfterFrame(260, 185) == "0,0,0,255" and
          pixelAfterFrame(240, 152) == GREEN, "and is drawn in its shape, opaque black")
    unseen:setColor({ r = 255, g = 0, b = 0 })
    check(pixelAfterFrame(270, 152) == "0,0,0,255", "whatever its colour")
    backdrop:setColor({ r = 0, g = 0, b = 255 })
    unseen:setColor({ r = 255, g = 255, b = 255 })
    unseen:setTexture("arm.png")
    check(pixelAfterFrame(270, 152) == GREEN, "given a picture, it shows it")
    unseen:removeFromParent()
    -- Later sprites of the model share it and say nothing; a file that is no picture is
    -- logged alike; a bundle without a material is drawn black too, without a line.
    quiet("a second sprite of a model whose picture cannot be loaded, a bundle without a material")
    local again = st.Sprite3D:create(folder .. "/unseen.c3t")
    local bare = st.Sprite3D:create(variant("bare.c3t", ',%s*"material": %[{"base": %[{"filename": "arm.png"}%]}%]', ""))
    loud()
    check(again ~= nil and bare ~= nil, "both load")
    bare:setPosition(250, 150)
    scene:addChild(bare)
    check(pixelAfterFrame(270, 152) == "0,0,0,255", "the bundle without a material: black")
    bare:removeFromParent()
    check(st.Sprite3D:create(variant("prose.c3t", '"filename": "arm.png"', '"filename": "text.png"')) ~= nil,
          "a bundle whose picture is no picture loads")
    -- A mesh without texture coordinates is drawn in its colour, with a picture or without.
    for _, picture in ipairs({ false, "arm.png" }) do
        local model = picture and st.Sprite3D:create("triangle.c3t", picture) or st.Sprite3D:create("triangle.c3t")
        model:setPosition(250, 150)
        model:setColor({ r = 255, g = 0, b = 0 })
        scene:addChild(model)
        local p = pixelAfterFrame(255, 155)
        check(p == "255,0,0,255", "a mesh without texture coordinates: its colour, not " .. tostring(p))
        model:removeFromParent()
    end
    backdrop:removeFromParent()

    -- An OBJ model holds no animation, and an action on its sprite moves nothing.
    check(st.Animation3D:create("triangle.obj") == nil, "an OBJ model holds no animation")
    local triangle = st.Sprite3D:create("triangle.obj")
    triangle:setPosition(50, 250)
    scene:addChild(triangle)
    local drawn = pixelAfterFrame(55, 255)
    check(drawn ~= nil and drawn ~= "0,0,0,0" and drawn ~= "0,0,0,255", "triangle.obj is drawn")
    local action = st.Animate3D:create(animation)
    action:startWithTarget(triangle)
    action:step(0)
    action:step(2)
    check(pixelAfterFrame(55, 255) == drawn, "and stays as it is")
    triangle:removeFromParent()
    -- Faces naming missing vertices are left out, also an index too large for any model;
    -- an index 0 makes the model nil.
    local faces = st.Sprite3D:create(scratch("faces.obj",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2 4294967297\nf 1 -9 3\nf 1 2 3\n"))
    check(faces ~= nil and faces:getMesh():getIndexCount() == 3, "faces naming missing vertices are left out")
    check(st.Sprite3D:create(scratch("zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n")) == nil, "an index 0: nil")
end

-- ---- The user defaults' store ----
do
    local path = st.FileUtils:getInstance():getWritablePath() .. "UserDefault.store"
    writeFile(path, readSample("UserDefault.store"))
    local defaults = st.UserDefault:getInstance()
    check(defaults:getBoolForKey("sound") == true and defaults:getDoubleForKey("best") == 12.5, "the store's values")
    check(defaults:getIntegerForKey("runs") == 3 and defaults:getStringForKey("player") == "Ada\tLovelace",
          "its number and its text")
    check(defaults:getStringForKey("runs") == "3", "a number read as text")

    -- A damaged store keeps every line that reads, rewrites itself without the others and
    -- keeps the damaged file; a second damage gets a copy of its own.
    local function exists(name)
        local file = io.open(name, "rb")
        if file then file:close() end
        return file ~= nil
    end
    for _, suffix in ipairs({ ".corrupt", ".corrupt.1", ".corrupt.2" }) do os.remove(path .. suffix) end
    local damaged = "stage-user-defaults 1\nb\tsound\t1\nx\tweird\t5\ni\truns\tabc\ni\tlevel\t7\ni\tscore\t12"
    st.UserDefault:destroyInstance()
    writeFile(path, damaged)
    defaults = st.UserDefault:getInstance()
    check(defaults:getBoolForKey("sound") == true and defaults:getIntegerForKey("level") == 7, "the lines that read")
    check(defaults:getIntegerForKey("runs", -1) == -1 and defaults:getIntegerForKey("score", -1) == -1,
          "a line that does not read and a last line cut off: lost")
    check(readFile(path .. ".corrupt") == damaged and readFile(path) == "stage-user-defaults 1\ni\tlevel\t7\nb\tsound\t1\n",
          "the damaged file kept, the store written again without its lost lines: " .. readFile(path))
    st.UserDefault:destroyInstance()
    writeFile(path, "stage-user-defaults 1\ni\ta\t1\ni\tb\tzz\n")
    check(st.UserDefault:getInstance():getIntegerForKey("a") == 1 and exists(path .. ".corrupt.1"), "a second copy")
    -- Nothing readable: moved aside, the game starts without settings.
    st.UserDefault:destroyInstance()
    writeFile(path, "stage-user-defaults 1\nnonsense\n")
    check(st.UserDefault:getInstance():getIntegerForKey("a", -1) == -1 and exists(path .. ".corrupt.2"),
          "a store of which nothing reads starts empty")
    st.UserDefault:destroyInstance()
    -- Saves cut short left their temporary files: the next start removes them, and only
    -- them. A file named as earlier versions named them goes only when it holds a save cut
    -- short; a copy of the store so named is the player's.
    local whole = "stage-user-defaults 1\ni\ta\t7\n"
    writeFile(path .. ".partial-Zq7x0B", whole)
    writeFile(path .. ".Zq7x0A", "stage-user-defaults 1\ni\ta\t")
    writeFile(path .. ".backup", whole)
    check(st.UserDefault:getInstance():getIntegerForKey("a", -1) == -1, "the store as it was")
    check(not exists(path .. ".partial-Zq7x0B") and not exists(path .. ".Zq7x0A") and exists(path .. ".corrupt.2"),
          "the temporary files removed, the copies kept")
    check(readFile(path .. ".backup") == whole, "the player's copy kept")
    os.remove(path .. ".backup")
    st.UserDefault:destroyInstance()
    -- What each kind of number line holds: an int of the int range, a float at single
    -- precision, a bool true for any number but 0.
    writeFile(path, "stage-user-defaults 1\nb\thalf\t0.5\nb\tnone\t0\nf\tf\t0.1\ni\tbig\t2147483648\n"
        .. "i\tfraction\t2.5\ni\tmax\t2147483647\n")
    defaults = st.UserDefault:getInstance()
    check(defaults:getBoolForKey("half") == true and defaults:getBoolForKey("none", true) == false, "b lines")
    check(defaults:getFloatForKey("f") == 0.10000000149011612, "an f line at single precision")
    check(defaults:getIntegerForKey("max") == 2147483647 and defaults:getIntegerForKey("big", -1) == -1 and
          defaults:getIntegerForKey("fraction", -1) == -1, "i lines: whole numbers of the int range")
    -- A save removes what cut-short saves left too; the lock file stays.
    writeFile(path .. ".partial-a1B2c3", "")
    writeFile(path .. ".partial-z9Y8x7", "")
    defaults:setIntegerForKey("a", 2)
    defaults:flush()
    check(not exists(path .. ".partial-a1B2c3") and not exists(path .. ".partial-z9Y8x7") and exists(path .. ".lock"),
          "a save removes the temporary files, the lock file stays")
    st.UserDefault:destroyInstance()
    -- A link in the lock file's place gives way to a lock file; a folder holding files stays.
    local lfs = require("lfs")
    os.remove(path .. ".lock")
    assert(lfs.link("nowhere", path .. ".lock", true))
    st.UserDefault:getInstance()
    check(lfs.symlinkattributes(path .. ".lock", "mode") == "file", "a lock file in the link's place")
    st.UserDefault:destroyInstance()
    os.remove(path .. ".lock")
    lfs.mkdir(path .. ".lock")
    writeFile(path .. ".lock/mine", "kept")
    st.UserDefault:getInstance()
    check(readFile(path .. ".lock/mine") == "kept", "a folder holding files stays")
    st.UserDefault:destroyInstance()
    os.remove(path .. ".lock/mine")
    lfs.rmdir(path .. ".lock")
    -- A write that fails says why: here a folder in the store's place.
    os.remove(path)
    lfs.mkdir(path)
    defaults = st.UserDefault:getInstance()
    defaults:setIntegerForKey("a", 1)
    defaults:flush()
    lfs.rmdir(path)
    defaults:flush()
    check(readFile(path) == "stage-user-defaults 1\ni\ta\t1\n", "the next save that can write: " .. readFile(path))
    st.UserDefault:destroyInstance()
end

io.write("formats: every sample loaded\n")

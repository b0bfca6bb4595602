-- Every function of the extension classes of module "st" called with hostile arguments:
-- each count from 0 to 7 with nil, booleans, numbers, numeric and other strings, tables,
-- class tables, foreign objects, objects made by new (no init) and objects already
-- destroyed, on every kind of receiver; then the objects built take part in frames.
-- The asset updater only ever sees URLs of a closed port on 127.0.0.1 (numbers would
-- read as host names, so it gets none). Passing means no crash and no sanitizer report.

local socket = require("socket")
local typechecks = require("typechecks")
local director, scene = typechecks.startScene()

-- A port that nothing listens on: bound but not listening for the whole run, so a dial is
-- refused and no other program can take the port meanwhile.
local probe = assert(socket.tcp())
assert(probe:bind("127.0.0.1", 0))
local _, port = probe:getsockname()
local closed = ("http://127.0.0.1:%d/"):format(port)

local names = {
    "Control", "ControlHuePicker", "TableViewCell", "Scale9Sprite", "AssetsManager", "ControlColourPicker",
    "SBAnimationManager", "ControlButton", "ControlSlider", "ControlSaturationBrightnessPicker", "ScrollView",
    "ControlPotentiometer", "ControlStepper", "TableView", "EditBox", "SBReader", "ControlSwitch",
}

-- Objects whose engine object the autorelease pool has destroyed.
local goneScroll = st.ScrollView:create()
local goneSprite = st.Scale9Sprite:create("sheet.png")
local goneTouch = st.Touch:new()
local goneCell = st.TableViewCell:new()
director:mainLoop()

local kept = {}
local function keep(object)
    if type(object) == "userdata" and object.retain and not tolua.isnull(object) then
        object:retain()
        kept[#kept + 1] = object
    end
    return object
end

st.SpriteFrameCache:getInstance():addSpriteFrames("frames.plist")
local frame = st.SpriteFrameCache:getInstance():getSpriteFrame("a.png")
local batch = keep(st.SpriteBatchNode:create("sheet.png"))
local touch = keep(st.Touch:new())
touch:setTouchInfo(1, 30, 30)
local sprite9 = keep(st.Scale9Sprite:create("sheet.png"))
local size = { width = 100, height = 60 }

-- Per class: objects made by new (no init) and by create, all kept.
local objects = {}
for _, name in ipairs(names) do
    local class, own = st[name], {}
    if rawget(class, "new") then own[#own + 1] = keep(class:new()) end
    if rawget(class, "create") and name ~= "AssetsManager" then
        local ok, made = pcall(class.create, class)
        if ok and made then own[#own + 1] = keep(made) end
    end
    objects[name] = own
end
local function add(name, object) if object then table.insert(objects[name], keep(object)) end end
add("ScrollView", st.ScrollView:create(size, st.Node:create()))
add("TableViewCell", st.TableViewCell:create())
local tableView = st.TableView:new()
tableView:initWithViewSize(size)
add("TableView", tableView)
add("EditBox", st.EditBox:create(size, st.Scale9Sprite:create("sheet.png")))
add("Scale9Sprite", st.Scale9Sprite:createWithSpriteFrame(frame, { x = 2, y = 2, width = 20, height = 20 }))
local store = assert(arg[1], "usage: extension_sweep_test.lua DIR") .. "/sweep-store"
add("AssetsManager", st.AssetsManager:new(closed .. "p.zip", closed .. "version", store))
add("AssetsManager", st.AssetsManager:create(closed .. "q.zip", closed .. "v", "", nil, nil, nil))

local function pack(...) return { n = select("#", ...), ... } end
local node = st.Node:create()
local values = pack(nil, true, false, 0, -1, 1e10, 0 / 0, 2, "12", "x", "",
                    {}, { x = 1, y = 2, width = 3, height = 4, r = 5, g = 6, b = 7 }, { 1, 2 },
                    { x = 1e9, y = -1e9, width = -5, height = 0 / 0 }, st.Node,
                    node, io.stdout, function() end, goneScroll, goneSprite, goneTouch, goneCell,
                    frame, batch, touch, sprite9, objects["ScrollView"][1], objects["ScrollView"][3],
                    objects["TableView"][2], objects["TableViewCell"][1], objects["EditBox"][1],
                    objects["SBAnimationManager"][1], objects["SBReader"][1], false)
-- What the updater's functions get: no numbers, and every string a URL of the closed port.
local updaterValues = pack(nil, true, false, closed .. "a.zip", closed .. "version", "", {}, { 1, 2 },
                           node, io.stdout, function() end, goneScroll, objects["AssetsManager"][1], false)

local calls = 0
for _, name in ipairs(names) do
    local class = st[name]
    local args = name == "AssetsManager" and updaterValues or values
    local selves = pack(nil, 5, {}, goneScroll, goneSprite, node, class)
    args[args.n] = class  -- the last value is the class table itself
    for _, object in ipairs(objects[name]) do selves[selves.n + 1] = object; selves.n = selves.n + 1 end
    local functions = {}
    for fname, fn in pairs(class) do
        if type(fn) == "function" and fname:sub(1, 2) ~= "__" and fname:sub(1, 1) ~= "." then
            functions[#functions + 1] = fname
        end
    end
    table.sort(functions)
    for _, fname in ipairs(functions) do
        local fn = class[fname]
        for s = 1, selves.n do
            for argc = 0, 7 do
                for v = 1, args.n do
                    local list = {}
                    for i = 1, argc do list[i] = args[((v + i * 3) % args.n) + 1] end
                    local results = pack(pcall(fn, selves[s], unpack(list, 1, argc)))
                    for r = 2, results.n do
                        local result = results[r]
                        if type(result) == "userdata" and #kept < 400 then keep(result) end
                    end
                    calls = calls + 1
                end
            end
        end
    end
end

-- Everything built stands in the scene for a few frames.
for _, object in ipairs(kept) do
    if not tolua.isnull(object) and object.getParent and object:getParent() == nil then
        pcall(scene.addChild, scene, object)
    end
end
for _ = 1, 3 do director:mainLoop() end
scene:removeAllChildren()
for _, object in ipairs(kept) do object:release() end
kept = {}
for _ = 1, 3 do director:mainLoop() end
io.write(("extension sweep: %d calls\n"):format(calls))

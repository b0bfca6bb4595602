-- Scene transitions: each type's own functions and base, the create forms of every row,
-- nil scenes and nil actions, the moves, eases and tile effects of each kind, and calls
-- whose self is not a live object of the class. Run in a 480 x 320 headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director = typechecks.startScene()
local count = typechecks.count
local function near(a, b) return math.abs(a - b) < 1e-3 end


-- type, base, own functions, the argument counts its create takes
local P, O = { 2 }, { 2, 3 }
local rows = {
    { "TransitionScene", "Scene", "finish hideOutShowIn create", P },
    { "TransitionMoveInL", "TransitionScene", "action easeActionWithAction create", P },
    { "TransitionMoveInB", "TransitionMoveInL", "create", P },
    { "TransitionMoveInT", "TransitionMoveInL", "create", P },
    { "TransitionMoveInR", "TransitionMoveInL", "create", P },
    { "TransitionRotoZoom", "TransitionScene", "create", P },
    { "TransitionSceneOriented", "TransitionScene", "create", { 3 } },
    { "TransitionFlipX", "TransitionSceneOriented", "create", O },
    { "TransitionProgress", "TransitionScene", "create", P },
    { "TransitionProgressVertical", "TransitionProgress", "create", P },
    { "TransitionFlipAngular", "TransitionSceneOriented", "create", O },
    { "TransitionZoomFlipAngular", "TransitionSceneOriented", "create", O },
    { "TransitionFadeTR", "TransitionScene", "easeActionWithAction actionWithSize create", P },
    { "TransitionFadeDown", "TransitionFadeTR", "create", P },
    { "TransitionProgressHorizontal", "TransitionProgress", "create", P },
    { "TransitionSplitCols", "TransitionScene", "action easeActionWithAction create", P },
    { "TransitionShrinkGrow", "TransitionScene", "easeActionWithAction create", P },
    { "TransitionJumpZoom", "TransitionScene", "create", P },
    { "TransitionFlipY", "TransitionSceneOriented", "create", O },
    { "TransitionFadeBL", "TransitionFadeTR", "create", P },
    { "TransitionTurnOffTiles", "TransitionScene", "easeActionWithAction create", P },
    { "TransitionSplitRows", "TransitionSplitCols", "create", P },
    { "TransitionProgressRadialCCW", "TransitionProgress", "create", P },
    { "TransitionPageTurn", "TransitionScene", "actionWithSize initWithDuration create", { 3 } },
    { "TransitionZoomFlipX", "TransitionSceneOriented", "create", O },
    { "TransitionCrossFade", "TransitionScene", "create", P },
    { "TransitionProgressInOut", "TransitionProgress", "create", P },
    { "TransitionZoomFlipY", "TransitionSceneOriented", "create", O },
    { "TransitionSlideInL", "TransitionScene", "action easeActionWithAction create", P },
    { "TransitionFadeUp", "TransitionFadeTR", "create", P },
    { "TransitionFade", "TransitionScene", "create", O },
    { "TransitionSlideInT", "TransitionSlideInL", "action create", P },
    { "TransitionProgressOutIn", "TransitionProgress", "create", P },
    { "TransitionProgressRadialCW", "TransitionProgress", "create", P },
    { "TransitionSlideInR", "TransitionSlideInL", "action create", P },
    { "TransitionSlideInB", "TransitionSlideInL", "action create", P },
}
check(#rows == 36, "36 rows, not " .. #rows)
check(typechecks.ownFunctions(st.TransitionEaseScene) == "easeActionWithAction", "st.TransitionEaseScene's one function")
check(getmetatable(st.TransitionEaseScene) == nil or getmetatable(st.TransitionEaseScene) ~= st.Ref,
      "st.TransitionEaseScene has no base")

-- The third argument of each three-argument form: an orientation, a colour, the flag.
local function third(name)
    if name == "TransitionFade" then return { r = 255, g = 0, b = 0 } end
    if name == "TransitionPageTurn" then return true end
    return 0
end

local made = {}
for _, row in ipairs(rows) do
    local name, base, functions, counts = row[1], row[2], row[3], row[4]
    local class = st[name]
    check(type(class) == "table", "st." .. name .. " is registered")
    check(rawequal(getmetatable(class), st[base]), "st." .. name .. " has the base st." .. base)
    local own = typechecks.ownFunctions(class)
    check(own == typechecks.sorted(functions), "st." .. name .. " has " .. own .. ", not " .. typechecks.sorted(functions))
    local allowed = {}
    for _, n in ipairs(counts) do allowed[n] = true end
    for n = 0, 4 do
        local args = { 1, st.Scene:create(), third(name), 1 }
        local results = { class:create(unpack(args, 1, n)) }
        if allowed[n] then
            check(tolua.type(results[1]) == "st." .. name, name .. " creates its own type from " .. n)
            made[name] = made[name] or results[1]
            -- A nil scene is refused: nil.
            args[2] = nil
            check(typechecks.oneNil(class:create(unpack(args, 1, n))), name .. " with a nil scene")
        else
            check(#results == 0, name .. " takes no " .. n .. " arguments")
        end
    end
end

-- ---- the moves and eases of each kind ----

local function moved(action)
    local node = st.Node:create()
    node:setPosition(0, 0)
    action:startWithTarget(node)
    action:update(1)
    return node:getPositionX(), node:getPositionY()
end
local slides = { TransitionSlideInL = { 479.5, 0 }, TransitionSlideInR = { -479.5, 0 },
                 TransitionSlideInT = { 0, -319.5 }, TransitionSlideInB = { 0, 319.5 } }
for name, v in pairs(slides) do
    local action = made[name]:action()
    check(tolua.type(action) == "st.MoveBy", name .. " moves by")
    local x, y = moved(action)
    check(near(x, v[1]) and near(y, v[2]), name .. " moves by (" .. v[1] .. ", " .. v[2] .. "), not (" .. x .. ", " .. y .. ")")
    -- Through the base's function too: the object's own action.
    x, y = moved(st.TransitionSlideInL.action(made[name]))
    check(near(x, v[1]) and near(y, v[2]), name .. " through the base's action")
end

local inner = st.DelayTime:create(1)
for _, name in ipairs({ "TransitionMoveInL", "TransitionMoveInR", "TransitionMoveInT", "TransitionMoveInB",
                        "TransitionSlideInL", "TransitionSlideInB", "TransitionShrinkGrow" }) do
    for _, ease in ipairs({ made[name]:easeActionWithAction(inner),
                            st.TransitionEaseScene.easeActionWithAction(made[name], inner) }) do
        check(tolua.type(ease) == "st.EaseOut" and ease:getRate() == 2, name .. " eases out at rate 2")
        check(rawequal(ease:getInnerAction(), inner), name .. " eases the given action")
    end
end
check(tolua.type(made.TransitionMoveInR:action()) == "st.MoveTo", "a move-in moves to its place")
for _, name in ipairs({ "TransitionSplitCols", "TransitionSplitRows" }) do
    local ease = made[name]:easeActionWithAction(inner)
    check(tolua.type(ease) == "st.EaseInOut" and ease:getRate() == 3, name .. " eases in and out at rate 3")
    local ease2 = st.TransitionEaseScene.easeActionWithAction(made[name], inner)
    check(tolua.type(ease2) == "st.EaseInOut", name .. " through st.TransitionEaseScene")
end
check(tolua.type(made.TransitionSplitCols:action()) == "st.SplitCols", "split columns")
check(tolua.type(made.TransitionSplitRows:action()) == "st.SplitRows", "split rows")

local fades = { TransitionFadeTR = "FadeOutTRTiles", TransitionFadeBL = "FadeOutBLTiles",
                TransitionFadeUp = "FadeOutUpTiles", TransitionFadeDown = "FadeOutDownTiles" }
for name, effect in pairs(fades) do
    check(rawequal(made[name]:easeActionWithAction(inner), inner), name .. " returns the action unchanged")
    check(tolua.type(made[name]:actionWithSize({ width = 4, height = 3 })) == "st." .. effect,
          name .. " gives " .. effect)
end
check(rawequal(made.TransitionTurnOffTiles:easeActionWithAction(inner), inner), "turn-off tiles: unchanged")

-- easeActionWithAction: nil is refused (one nil); a transition without easing is no self
-- of the interface (nothing).
for name in pairs(made) do
    local class = st[name]
    if class.easeActionWithAction then
        check(typechecks.oneNil(made[name]:easeActionWithAction(nil)), name .. " eases no nil")
    end
    local expected = class.easeActionWithAction and 1 or 0
    check(count(st.TransitionEaseScene.easeActionWithAction(made[name], nil)) == expected
          and st.TransitionEaseScene.easeActionWithAction(made[name], nil) == nil, name .. " eases no nil")
end
for _, name in ipairs({ "TransitionScene", "TransitionFade", "TransitionFlipX", "TransitionPageTurn",
                        "TransitionProgress", "TransitionCrossFade", "TransitionRotoZoom" }) do
    check(count(st.TransitionEaseScene.easeActionWithAction(made[name], inner)) == 0,
          name .. " has no easing interface")
end
for _, other in ipairs({ st.Node:create(), st.Scene:create(), inner, 5, "x", {} }) do
    check(count(st.TransitionEaseScene.easeActionWithAction(other, inner)) == 0, "a foreign self")
end

-- The page turn: forward gives a page turn, backward the same played in reverse, which has
-- no script type of its own and arrives as st.ActionInterval.
local forward = st.TransitionPageTurn:create(1, st.Scene:create(), false)
check(tolua.type(forward:actionWithSize({ width = 4, height = 4 })) == "st.PageTurn3D", "the forward page turn")
local backward = made.TransitionPageTurn
check(tolua.type(backward:actionWithSize({ width = 4, height = 4 })) == "st.ActionInterval", "the backward turn")
local fresh = st.TransitionPageTurn:create(1, st.Scene:create(), false)
check(typechecks.oneNil(fresh:initWithDuration(1, nil, true)), "initWithDuration with a nil scene")
check(count(fresh:initWithDuration(1, st.Scene:create())) == 0, "initWithDuration takes three")

-- A transition runs to its end and hands over its scene.
local incoming = st.Scene:create()
director:replaceScene(st.TransitionFade:create(0, incoming, { r = 0, g = 0, b = 255 }))
for _ = 1, 6 do director:mainLoop() end
check(rawequal(director:getRunningScene(), incoming), "the fade hands over its scene")
local next = st.Scene:create()
director:replaceScene(st.TransitionSlideInB:create(0, next))
for _ = 1, 6 do director:mainLoop() end
check(rawequal(director:getRunningScene(), next), "the slide hands over its scene")

-- ---- selves that are not live objects of the class ----

local selves = { 5, "x", {}, true, st.Node:create(), st.Scene:create(), inner, made.TransitionFade,
                 made.TransitionSlideInL, made.TransitionPageTurn, made.TransitionFadeTR }
local names = {}
for i, row in ipairs(rows) do names[i] = row[1] end
typechecks.checkForeignSelves(names, selves, { create = true }, { inner })

io.write("transitions ok\n")

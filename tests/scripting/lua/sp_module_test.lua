-- Module "sp" as a script sees it: two classes with exactly their functions, their bases,
-- create only for the animation, and the generated functions silent on selves that are no skeleton
-- (skeletons handed in from the engine are tested in the binding tests).

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function count(...) return select("#", ...) end

local function own(class)
    local names = {}
    for name, fn in pairs(class) do
        if type(fn) == "function" and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then
            names[#names + 1] = name
        end
    end
    table.sort(names)
    return table.concat(names, " ")
end

check(type(sp) == "table" and type(sp.Skeleton) == "table" and type(sp.SkeletonAnimation) == "table",
      "module sp has its two classes")
check(own(sp.Skeleton) == "getBlendFunc onDraw setBlendFunc setBonesToSetupPose setSkin setSlotsToSetupPose setToSetupPose",
      "sp.Skeleton: " .. own(sp.Skeleton))
check(own(sp.SkeletonAnimation) == "addAnimation clearTrack clearTracks create registerSpineEventHandler setAnimation "
      .. "setBlendFunc setDebugBones setDebugSlots setMix setPremultipliedAlpha setTimeScale unregisterSpineEventHandler",
      "sp.SkeletonAnimation: " .. own(sp.SkeletonAnimation))
check(rawget(sp.Skeleton, "new") == nil and rawget(sp.Skeleton, "create") == nil, "no new and no create for sp.Skeleton")
check(rawget(sp.SkeletonAnimation, "new") == nil, "an animation is made by create alone")
-- Bases: the animation reaches the skeleton's functions, the skeleton the node's.
check(sp.SkeletonAnimation.setSkin == sp.Skeleton.setSkin, "an animation has the skeleton's functions")
check(sp.Skeleton.setPosition == st.Node.setPosition, "a skeleton has the node's functions")

-- Selves that are no skeleton: no results, no error.
local node = st.Node:create()
local matrix = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }
local calls = {
    { "setSkin", { "default" } }, { "getBlendFunc", {} }, { "setBlendFunc", { { src = 1, dst = 771 } } },
    { "onDraw", { matrix, 0 } }, { "setToSetupPose", {} }, { "setBonesToSetupPose", {} },
    { "setSlotsToSetupPose", {} }, { "setMix", { "a", "b", 1 } }, { "clearTrack", {} }, { "clearTracks", {} },
}
for _, call in ipairs(calls) do
    local fn = sp.Skeleton[call[1]] or sp.SkeletonAnimation[call[1]]
    for _, self in ipairs({ node, st.RenderTexture:new(), {}, 5, sp.Skeleton }) do
        local results = { pcall(fn, self, unpack(call[2])) }
        check(results[1] == true and #results == 1, call[1] .. " on a foreign self returns nothing")
    end
    check(count(pcall(fn)) == 1, call[1] .. " without a self returns nothing")
end
io.write("sp module: ok\n")

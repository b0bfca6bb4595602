-- The scene components from scripts: attributes with and without defaults and from files
-- good and bad, the audio source's forms, the controller, the render component (which
-- refuses a nil node), and each createInstance typed as its own class.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count
local readerfiles = require("readerfiles")
local director, scene = stedchecks.runScene()

-- createInstance is declared to give a Ref; the object comes typed as its own class.
for _, name in ipairs({ "ComAttribute", "ComAudio", "ComController", "ComRender" }) do
    local made = sted[name]:createInstance()
    check(tolua.type(made) == "sted." .. name, name .. ":createInstance() is a sted." .. name)
    check(tolua.type(sted[name]:create()) == "sted." .. name, name .. ":create()")
    check(made.getOwner ~= nil and made.retain ~= nil, name .. " is a component")
    check(count(sted[name]:createInstance(1)) == 0, name .. ":createInstance takes no argument")
end
check(sted.ComAudio:createInstance().playEffect ~= nil, "the audio component's own functions")
check(tolua.type(sted.ComController:new()) == "sted.ComController", "ComController:new()")

-- Attributes: the defaults 0, "", false and 0 when omitted; else the default given.
local attributes = sted.ComAttribute:create()
check(attributes:getInt("none") == 0 and attributes:getFloat("none") == 0, "number defaults: 0")
check(attributes:getString("none") == "" and attributes:getBool("none") == false, "\"\" and false")
check(attributes:getInt("none", 7) == 7 and attributes:getFloat("none", 2.5) == 2.5, "number defaults given")
check(attributes:getString("none", "d") == "d" and attributes:getBool("none", true) == true, "the others given")
attributes:setInt("hp", 12)
attributes:setFloat("speed", 0.25)
attributes:setBool("alive", true)
attributes:setString("name", "ann")
check(attributes:getInt("hp", 1) == 12 and attributes:getFloat("speed") == 0.25, "set numbers read back")
check(attributes:getBool("alive") == true and attributes:getString("name", "x") == "ann", "set values read back")
check(count(attributes:getInt()) == 0 and count(attributes:getInt("a", 1, 2)) == 0, "no form for 0 or 3")

-- A file of attributes; files that hold no JSON object read as false and give no values.
local folder = readerfiles.folder("sted_components")
local fromFile = sted.ComAttribute:create()
check(fromFile:parse("attributes.json") == true, "the fixture's attributes parse")
check(fromFile:getInt("hp") == 5 and fromFile:getString("name") == "hero", "values from the file")
check(fromFile:getBool("alive") == true and fromFile:getFloat("speed") == 1.5, "more values from the file")
local bad = {
    { "missing", nil }, { "empty", "" }, { "text", "hp = 5" }, { "cut", '{"hp":5,"name":"he' },
    { "array", "[1, 2, 3]" }, { "number", "42" }, { "string", '"hp"' }, { "nested", string.rep("[", 5000) },
}
for _, case in ipairs(bad) do
    local path = case[2] and readerfiles.write(folder, case[1] .. ".json", case[2]) or (folder .. "/missing.json")
    local component = sted.ComAttribute:create()
    check(component:parse("attributes.json"), "good first")
    check(component:parse(path) == false, case[1] .. ": parse is false")
    check(component:getInt("hp") == 0 and component:getString("name", "d") == "d", case[1] .. ": no values left")
end

-- The audio source's forms: each playEffect form gives the effect id as a number.
local audio = sted.ComAudio:create()
audio:setFile("missing.wav")
audio:setLoop(true)
check(audio:getFile() == "missing.wav" and audio:isLoop() == true, "file and loop")
for _, args in ipairs({ {}, { "missing.wav" }, { "missing.wav", true } }) do
    local results = { audio:playEffect(unpack(args)) }
    check(#results == 1 and type(results[1]) == "number", #args .. " arguments: an effect id")
end
check(count(audio:playEffect("a", true, 1)) == 0, "no form for 3 arguments")
audio:setEffectsVolume(0.5)
audio:setBackgroundMusicVolume(0.25)
check(type(audio:getEffectsVolume()) == "number" and type(audio:getBackgroundMusicVolume()) == "number", "volumes")
for _, call in ipairs({ { "playBackgroundMusic" }, { "playBackgroundMusic", "missing.ogg" },
                        { "playBackgroundMusic", "missing.ogg", true }, { "pauseBackgroundMusic" },
                        { "resumeBackgroundMusic" }, { "rewindBackgroundMusic" }, { "stopBackgroundMusic" },
                        { "stopBackgroundMusic", true }, { "preloadBackgroundMusic", "missing.ogg" },
                        { "preloadEffect", "missing.wav" }, { "unloadEffect", "missing.wav" },
                        { "pauseEffect", 1 }, { "resumeEffect", 1 }, { "stopEffect", 1 }, { "pauseAllEffects" },
                        { "resumeAllEffects" }, { "stopAllEffects" } }) do
    check(count(audio[call[1]](audio, unpack(call, 2))) == 0, call[1] .. " gives nothing")
end
check(type(audio:isBackgroundMusicPlaying()) == "boolean" and type(audio:willPlayBackgroundMusic()) == "boolean",
      "music state")
check(count(audio:stopBackgroundMusic(1)) == 0, "a number is no flag")

-- The render component holds a node; nil is refused and changes nothing.
local sprite = st.Node:create()
local render = sted.ComRender:create(sprite, "look")
check(tolua.type(render) == "sted.ComRender" and rawequal(render:getNode(), sprite), "create with a node")
check(render:getName() == "look", "under the name given")
check(count(render:setNode(nil)) == 0 and rawequal(render:getNode(), sprite), "setNode(nil) changes nothing")
check(stedchecks.oneNil(sted.ComRender:create(nil, "none")), "create(nil, name) is refused")
local other = st.Node:create()
render:setNode(other)
check(rawequal(render:getNode(), other), "setNode")
check(sted.ComRender:create():getNode() == nil, "create() holds no node")
-- On a node in the scene the held node enters with its owner.
local owner = st.Node:create()
owner:addComponent(render)
scene:addChild(owner)
director:mainLoop()
check(rawequal(other:getParent(), owner), "the held node stands under the owner")
owner:removeFromParent()
director:mainLoop()
io.write("sted components: ok\n")

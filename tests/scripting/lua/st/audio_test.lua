-- st.SimpleAudioEngine: its functions, effect ids, clamped volumes, music that plays and
-- stops, and a value kept across destroyInstance. Runs on OpenAL's null output with a
-- wave file the suite writes. Argument 1: a scratch folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")
local count = typechecks.count

local lfs = require("lfs")
local base = assert(arg[1], "usage: audio_test.lua TMPDIR")
lfs.mkdir(base)
local folder = base .. "/st_audio_" .. tostring(os.time()) .. "_" .. tostring(math.random(1e9))
check(lfs.mkdir(folder), "mkdir " .. folder)

local function le(value, bytes)
    local out = {}
    for i = 1, bytes do
        out[i] = string.char(value % 256)
        value = math.floor(value / 256)
    end
    return table.concat(out)
end

-- A mono 16-bit wave of a square tone, half a second at 22050 Hz.
local function writeWave(path)
    local frames, rate = 11025, 22050
    local samples = {}
    for i = 1, frames do samples[i] = le((i % 50 < 25) and 8000 or (65536 - 8000), 2) end
    local data = table.concat(samples)
    local fmt = le(1, 2) .. le(1, 2) .. le(rate, 4) .. le(rate * 2, 4) .. le(2, 2) .. le(16, 2)
    local file = assert(io.open(path, "wb"))
    file:write("RIFF", le(4 + 8 + #fmt + 8 + #data, 4), "WAVEfmt ", le(#fmt, 4), fmt, "data", le(#data, 4), data)
    file:close()
end
local wave = folder .. "/tone.wav"
writeWave(wave)
local missing = folder .. "/missing.wav"
local NOT_PLAYED = 0xFEEDBAB

-- ---- the type: no base, exactly its functions ----

local class = st.SimpleAudioEngine
check(type(class) == "table" and class.retain == nil and class.getChildren == nil, "st.SimpleAudioEngine has no base")
local own = typechecks.ownFunctions(class)
local expected = typechecks.sorted("preloadMusic stopMusic stopAllEffects getMusicVolume resumeMusic setMusicVolume "
    .. "preloadEffect isMusicPlaying getEffectsVolume willPlayMusic pauseEffect playEffect rewindMusic playMusic "
    .. "resumeAllEffects setEffectsVolume stopEffect pauseMusic pauseAllEffects unloadEffect resumeEffect "
    .. "destroyInstance getInstance")
check(own == expected, "st.SimpleAudioEngine has " .. own)

local audio = st.SimpleAudioEngine:getInstance()
check(tolua.type(audio) == "st.SimpleAudioEngine", "getInstance gives the facade")
check(rawequal(audio, st.SimpleAudioEngine:getInstance()), "one value for the instance")

-- ---- effects: an id for a played file, 0xFEEDBAB for a missing one, each form ----

local forms = {
    { wave },
    { wave, false },
    { wave, true, 1.5 },
    { wave, false, 1.0, -0.5 },
    { wave, false, 0.5, 0.5, 0.25 },
}
for i, args in ipairs(forms) do
    local id = audio:playEffect(unpack(args))
    check(type(id) == "number" and id ~= NOT_PLAYED and id > 0, "playEffect with " .. #args .. " arguments gives an id")
    audio:pauseEffect(id)
    audio:resumeEffect(id)
    audio:stopEffect(id)
end
check(audio:playEffect(missing) == NOT_PLAYED, "a missing effect file gives 0xFEEDBAB")
check(count(audio:playEffect(wave, false, 1, 0, 1, 1)) == 0, "six arguments give nothing")
check(count(audio:playEffect(wave, "loop")) == 0, "a loop flag that is no bool gives nothing")
check(count(audio:playEffect()) == 0, "no file gives nothing")
audio:preloadEffect(wave)
audio:pauseAllEffects()
audio:resumeAllEffects()
audio:stopAllEffects()
audio:unloadEffect(wave)
audio:unloadEffect(missing)

-- ---- volumes read back, clamped to 0..1 ----

local volumes = { { 0.25, 0.25 }, { -0.5, 0 }, { 2, 1 }, { 1e9, 1 }, { -1e9, 0 }, { 1, 1 }, { 0, 0 } }
for _, case in ipairs(volumes) do
    audio:setMusicVolume(case[1])
    check(math.abs(audio:getMusicVolume() - case[2]) < 1e-6, "music volume " .. case[1] .. " reads " .. audio:getMusicVolume())
    audio:setEffectsVolume(case[1])
    check(math.abs(audio:getEffectsVolume() - case[2]) < 1e-6, "effects volume " .. case[1] .. " reads " .. audio:getEffectsVolume())
end
audio:setMusicVolume(0 / 0)
local nanVolume = audio:getMusicVolume()
check(nanVolume >= 0 and nanVolume <= 1, "a NaN volume stays within 0..1")
audio:setMusicVolume(1)
audio:setEffectsVolume(1)

-- ---- music: plays looping, stops, and a missing file plays nothing ----

check(audio:isMusicPlaying() == false, "no music before playMusic")
audio:preloadMusic(wave)
audio:playMusic(wave, true)
check(audio:isMusicPlaying() == true, "playMusic(file, true) plays")
check(audio:willPlayMusic() == false or audio:willPlayMusic() == true, "willPlayMusic answers")
audio:pauseMusic()
audio:resumeMusic()
audio:rewindMusic()
audio:stopMusic()
check(audio:isMusicPlaying() == false, "stopMusic() stops")
audio:playMusic(wave)
check(audio:isMusicPlaying() == true, "playMusic(file) plays")
audio:stopMusic(true)
check(audio:isMusicPlaying() == false, "stopMusic(true) stops")
audio:playMusic(missing, true)
check(audio:isMusicPlaying() == false, "a missing music file plays nothing")
check(count(audio:playMusic(wave, true, 1)) == 0 and audio:isMusicPlaying() == false, "three arguments play nothing")

-- ---- a value kept across destroyInstance gives nothing; getInstance works again ----

audio:playMusic(wave, true)
st.SimpleAudioEngine:destroyInstance()
local live = st.SimpleAudioEngine
check(count(audio:getMusicVolume()) == 0, "a destroyed facade's getter gives nothing")
check(count(audio:playEffect(wave)) == 0, "a destroyed facade plays nothing")
check(count(audio:isMusicPlaying()) == 0, "and answers nothing")
audio:stopMusic()
audio:setEffectsVolume(0.5)
local fresh = live:getInstance()
check(tolua.type(fresh) == "st.SimpleAudioEngine", "getInstance after destroyInstance")
check(fresh:isMusicPlaying() == false, "the new facade plays no music")
local id = fresh:playEffect(wave)
check(type(id) == "number" and id ~= NOT_PLAYED, "the new facade plays effects")
fresh:stopEffect(id)

-- ---- selves that are not the facade: nothing, no error ----

local node = st.Node:create()
typechecks.checkForeignSelves({ "SimpleAudioEngine" }, { 5, "s", {}, node, io.stdout }, { getInstance = true, destroyInstance = true }, { wave, true })
-- Hostile ids and volumes on the live facade.
for _, value in ipairs({ 0, -1, 2 ^ 32, 0 / 0, 1 / 0, 1e9, -1e9 }) do
    fresh:stopEffect(value)
    fresh:pauseEffect(value)
    fresh:resumeEffect(value)
    fresh:setMusicVolume(value)
    fresh:setEffectsVolume(value)
    check(fresh:getEffectsVolume() >= 0 and fresh:getEffectsVolume() <= 1, "effects volume within 0..1 after " .. value)
end
st.SimpleAudioEngine:destroyInstance()
io.write("audio: ok\n")

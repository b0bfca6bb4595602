-- Textures, images, labels, character-map labels and atlas nodes: each type's own
-- functions and base, textures and images from a 4 x 2 RGBA picture, texts drawn into
-- textures, the label's paired setters and defaults, and calls whose self is not a live
-- object of the class. Run in a 480 x 320 headless view with tests/fixtures/scripting/st
-- as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function size(w, h) return { width = w, height = h } end


-- ---- each type: its own functions and its base ----

local types = {
    { "Texture2D", "Ref", "new getMaxT getStringForFormat initWithImage getMaxS releaseGLTexture hasPremultipliedAlpha "
        .. "getPixelsHigh getBitsPerPixelForFormat getName initWithString setMaxT drawInRect getContentSize "
        .. "setAliasTexParameters isUseETCTexture setAntiAliasTexParameters generateMipmap getDescription getPixelFormat "
        .. "setGLProgram getContentSizeInPixels getPixelsWide drawAtPoint getGLProgram hasMipmaps setMaxS "
        .. "setDefaultAlphaPixelFormat getDefaultAlphaPixelFormat PVRImagesHavePremultipliedAlpha setTexParameters" },
    { "Image", "Ref", "new hasPremultipliedAlpha saveToFile getBitPerPixel hasAlpha isCompressed getHeight "
        .. "initWithImageFile getWidth isPremultipliedAlpha getFileType getNumberOfMipmaps getRenderFormat" },
    { "AtlasNode", "Node", "updateAtlasValues getTexture setTextureAtlas getTextureAtlas getQuadsToDraw setTexture "
        .. "setQuadsToDraw create setBlendFunc" },
    { "LabelAtlas", "AtlasNode", "setString initWithString updateAtlasValues getString _create" },
    { "Label", "SpriteBatchNode", "isClipMarginEnabled enableShadow setDimensions getString getHeight disableEffect "
        .. "setTTFConfig getTextColor setWidth getMaxLineWidth getHorizontalAlignment setClipMarginEnabled setString "
        .. "setSystemFontName setBMFontFilePath getFontAtlas setLineHeight setSystemFontSize updateContent "
        .. "getStringLength setLineBreakWithoutSpace getStringNumLines enableOutline getAdditionalKerning setCharMap "
        .. "getDimensions setMaxLineWidth getSystemFontName setVerticalAlignment getLineHeight getTTFConfig "
        .. "getVerticalAlignment setTextColor setHeight getWidth enableGlow getLetter setAdditionalKerning "
        .. "getSystemFontSize getTextAlignment getBMFontFilePath setHorizontalAlignment setAlignment createWithBMFont "
        .. "create createWithCharMap createWithSystemFont createWithTTF" },
}
typechecks.checkTypes(types)

-- ---- images and textures ----

local image = st.Image:new()
check(image:initWithImageFile("rgba4x2.png"), "the picture loads")
check(image:getFileType() == 1 and image:getNumberOfMipmaps() == 0, "a PNG without mipmaps")
check(image:getWidth() == 4 and image:getHeight() == 2 and image:hasAlpha() and image:getBitPerPixel() == 32,
      "4 x 2 with alpha")
check(not st.Image:new():initWithImageFile("missing.png"), "a missing file")

local texture = st.Texture2D:new()
check(texture:getName() == 0, "a new texture is empty")
check(texture:initWithImage(image), "initWithImage")
check(texture:getPixelFormat() == 2 and texture:getStringForFormat() == "RGBA8888", "RGBA8888")
check(texture:getBitsPerPixelForFormat() == 32, "32 bits for its own format")
check(texture:getBitsPerPixelForFormat(4) == 16 and texture:getBitsPerPixelForFormat(1000) == 0,
      "bits for a given format")
check(texture:getPixelsWide() == 4 and texture:getPixelsHigh() == 2, "its pixels")
check(texture:initWithImage(image, 4) and texture:getPixelFormat() == 4 and texture:getStringForFormat() == "RGB565",
      "initWithImage in RGB565")
local empty = st.Texture2D:new()
check(empty:initWithImage(nil) == false and empty:getName() == 0, "initWithImage(nil) answers false, nothing made")
texture:releaseGLTexture()
check(texture:getName() == 0, "releaseGLTexture sets the name to 0")

local text = st.Texture2D:new()
check(text:initWithString("hi", "Arial", 24) == true, "a text with font name and size")
check(text:getPixelsWide() > 0, "the text has pixels")
check(st.Texture2D:new():initWithString("hi", {}) == true, "a text with an empty font definition")
check(st.Texture2D:new():initWithString("hi", "Arial", 24, size(64, 32), 1, 0) == true, "six arguments")
check(count(text:initWithString("hi", "Arial", 24, size(64, 32), 1, 0, 5)) == 0, "seven arguments are refused")
check(count(text:initWithString("hi")) == 0, "one argument is refused")

-- The statics take the class table first.
local default = st.Texture2D:getDefaultAlphaPixelFormat()
st.Texture2D:setDefaultAlphaPixelFormat(4)
check(st.Texture2D:getDefaultAlphaPixelFormat() == 4, "the default format set through the class table")
check(count(st.Texture2D.setDefaultAlphaPixelFormat(2)) == 0, "the format alone changes nothing")
check(st.Texture2D:getDefaultAlphaPixelFormat() == 4, "still 4")
st.Texture2D:setDefaultAlphaPixelFormat(default)
check(count(st.Texture2D.getDefaultAlphaPixelFormat()) == 0, "getDefaultAlphaPixelFormat needs the class table")

-- ---- labels ----

local label = st.Label:createWithSystemFont("hello", "Arial", 20)
local d = label:getDimensions()
check(d.width == 0 and d.height == 0 and label:getHorizontalAlignment() == 0 and label:getVerticalAlignment() == 0,
      "system-font defaults: no dimensions, left, top")
check(label:getSystemFontName() == "Arial" and label:getSystemFontSize() == 20, "font name and size")
check(count(st.Label:createWithSystemFont("hello", "Arial")) == 0, "the size is needed")
check(count(st.Label:createWithSystemFont("a", "Arial", 20, size(1, 1), 0, 0, 0)) == 0, "seven arguments")
local boxed = st.Label:createWithSystemFont("hello", "Arial", 20, size(100, 40), 2, 1)
check(boxed:getWidth() == 100 and boxed:getHeight() == 40 and boxed:getTextAlignment() == 2
      and boxed:getVerticalAlignment() == 1, "all six arguments")

label:setDimensions(0, 40)
label:setWidth(100)
d = label:getDimensions()
check(d.width == 100 and d.height == 40, "setWidth keeps the height")
label:setHeight(10)
check(label:getWidth() == 100 and label:getHeight() == 10, "setHeight keeps the width")
label:setAlignment(2, 2)
label:setAlignment(1)
check(label:getHorizontalAlignment() == 1 and label:getVerticalAlignment() == 2, "setAlignment(1) keeps vertical 2")
label:setVerticalAlignment(0)
check(label:getHorizontalAlignment() == 1 and label:getVerticalAlignment() == 0, "setVerticalAlignment")
label:setHorizontalAlignment(2)
check(label:getTextAlignment() == 2 and label:getVerticalAlignment() == 0, "setHorizontalAlignment")

local color = label:getTextColor()
check(color.r == 255 and color.g == 255 and color.b == 255 and color.a == 255, "white text by default")
label:setTextColor({ r = 10, g = 20, b = 30, a = 40 })
color = label:getTextColor()
check(color.r == 10 and color.g == 20 and color.b == 30 and color.a == 40, "setTextColor reads back")
label:setAdditionalKerning(3.5)
check(label:getAdditionalKerning() == 3.5, "kerning")
local wrapped = st.Label:createWithSystemFont("a b c", "Arial", 20)
wrapped:setMaxLineWidth(50)
check(wrapped:getMaxLineWidth() == 50, "maximum line width")
label:setClipMarginEnabled(true)
check(label:isClipMarginEnabled(), "clip margin")
label:setString("changed")
check(label:getString() == "changed", "the text")
label:enableShadow()
label:enableShadow({ r = 1, g = 2, b = 3, a = 4 })
label:enableOutline({ r = 1, g = 2, b = 3, a = 4 })
label:enableOutline({ r = 1, g = 2, b = 3, a = 4 }, 3)
label:disableEffect()
check(count(label:enableOutline()) == 0, "enableOutline needs a colour")

-- Neither atlas has a script type: one nil each.
check(count(label:getFontAtlas()) == 1 and label:getFontAtlas() == nil, "getFontAtlas gives one nil")
check(count(label:getTextureAtlas()) == 1 and label:getTextureAtlas() == nil, "getTextureAtlas gives one nil")

-- Character maps: the texture form first, then the file form; letters and lines.
local sheet = st.Sprite:create("sheet.png"):getTexture()
for _, first in ipairs({ sheet, "sheet.png" }) do
    local map = st.Label:createWithCharMap(first, 16, 16, 48)
    check(tolua.type(map) == "st.Label", "createWithCharMap with " .. type(first))
    map:setString("01\n23")
    map:updateContent()
    check(map:getStringNumLines() == 2 and map:getStringLength() == 5, "two lines of five characters")
    check(tolua.type(map:getLetter(0)) == "st.Sprite", "the first letter")
    check(typechecks.oneNil(map:getLetter(-1)) and typechecks.oneNil(map:getLetter(-2^31)), "a negative index: nil")
    check(count(map:getLetter(99)) == 1 and map:getLetter(99) == nil, "past the letters: nil")
end
local plain = st.Label:create()
check(plain:setCharMap(sheet, 16, 16, 48) == true and plain:setCharMap("sheet.png", 16, 16, 48) == true, "setCharMap")
check(plain:setCharMap("missing.png", 16, 16, 48) == false, "setCharMap of a missing file answers false")

local bm = st.Label:createWithBMFont("digits.fnt", "01", 1)
check(tolua.type(bm) == "st.Label" and bm:getTextAlignment() == 1 and bm:getMaxLineWidth() == 0, "a centred BMFont label")
check(bm:getBMFontFilePath() == "digits.fnt", "the font file")
check(bm:setBMFontFilePath("digits.fnt") == true, "setBMFontFilePath with one argument")

-- ---- atlas nodes and character-map labels ----

local atlasLabel = st.LabelAtlas:_create("123", "sheet.png", 16, 16, 48)
check(tolua.type(atlasLabel) == "st.LabelAtlas" and atlasLabel:getString() == "123", "_create with five")
check(tolua.type(st.LabelAtlas:_create()) == "st.LabelAtlas", "_create with none")
check(count(st.LabelAtlas:_create("1", "sheet.png", 16, 16)) == 0, "_create with four")
check(st.LabelAtlas.create == st.AtlasNode.create, "no create of its own")
check(atlasLabel:initWithString("45", sheet, 16, 16, 48) == true and atlasLabel:getString() == "45",
      "initWithString with a texture")
atlasLabel:setString("7")
check(atlasLabel:getString() == "7" and atlasLabel:getQuadsToDraw() == 1, "setString and the quads")
local before = atlasLabel:getQuadsToDraw()
check(count(atlasLabel:setTextureAtlas(nil)) == 0, "setTextureAtlas(nil) is refused")
scene:addChild(atlasLabel)
director:mainLoop()
check(atlasLabel:getQuadsToDraw() == before and atlasLabel:getTexture() ~= nil, "the node keeps its atlas")
local node = st.AtlasNode:create("sheet.png", 16, 16, 4)
check(tolua.type(node) == "st.AtlasNode" and rawequal(node:getTexture(), sheet), "AtlasNode create")
check(count(node:getTextureAtlas()) == 1 and node:getTextureAtlas() == nil, "AtlasNode's atlas gives one nil")
node:setQuadsToDraw(2)
check(node:getQuadsToDraw() == 2, "setQuadsToDraw")

-- ---- selves that are not live objects of the class ----

local static = { new = true, create = true, _create = true, createWithBMFont = true, createWithCharMap = true,
                 createWithSystemFont = true, createWithTTF = true, setDefaultAlphaPixelFormat = true,
                 getDefaultAlphaPixelFormat = true, PVRImagesHavePremultipliedAlpha = true, setBlendFunc = true,
                 setTexParameters = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.DelayTime:create(1), sheet, image, label, atlasLabel,
                 st.Sprite:create("sheet.png") }
typechecks.checkForeignSelves({ "Texture2D", "Image", "AtlasNode", "LabelAtlas", "Label" }, selves, static,
                               { "x", 1, 2, 3 })

io.write("textures and labels ok\n")

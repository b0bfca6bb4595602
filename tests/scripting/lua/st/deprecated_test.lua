-- The earlier script interface: STPoint, STSize and STRect values, STArray and STString
-- containers, the kmGL* matrix functions, tolua.cast with old names, and the label
-- classes st.LabelTTF and st.LabelBMFont with their defaults. Run in a headless view
-- with tests/fixtures/scripting/st as the resource folder.

local function check(condition, message)
    if not condition then error(message, 2) end
end

-- The error text a call raises, or nil when it succeeds.
local function failure(f, ...)
    local ok, err = pcall(f, ...)
    return not ok and tostring(err) or nil
end

local function raises(text, f, ...)
    local err = failure(f, ...)
    return err ~= nil and err:find(text, 1, true) ~= nil
end

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
-- The first pass after the start has no time: the scene enters at the second.
director:mainLoop()
director:mainLoop()

-- Values: plain tables, the class table called or its new / new_local.
for _, make in ipairs({ STPoint, STPoint.new, STPoint.new_local }) do
    local p = make == STPoint and STPoint(3, 4) or make(STPoint, 3, 4)
    check(type(p) == "table" and p.x == 3 and p.y == 4, "a point from numbers")
end
local origin = STPoint()
check(origin.x == 0 and origin.y == 0, "a point without numbers is (0, 0)")
check(raises("error in function 'new'.", STPoint.new, STPoint, "a"), "a text is no coordinate")
local size = STSize(5, 6)
check(size.width == 5 and size.height == 6, "a size")
local zeroSize = STSize:new()
check(zeroSize.width == 0 and zeroSize.height == 0, "a size without numbers")
local rect = STRect(1, 2, 3, 4)
check(rect.x == 1 and rect.y == 2 and rect.width == 3 and rect.height == 4, "a rect")
check(raises("error in function 'new'.", STRect, 1, 2), "a rect of two numbers falls back and fails")
local zeroRect = STRect:new_local()
check(zeroRect.x == 0 and zeroRect.width == 0, "a rect of zeros")

-- Arrays.
local array = STArray:create()
check(tolua.type(array) == "STArray" and array:count() == 0, "an empty array")
check(array:lastObject() == nil, "no last object in an empty array")
local sprite = st.Sprite:create()
local node = st.Node:create()
array:addObject(sprite)
array:addObject(node)
check(array:count() == 2, "two objects")
check(rawequal(array:objectAtIndex(0), sprite) and tolua.type(array:objectAtIndex(0)) == "st.Sprite",
      "elements come back with their own script type")
check(array:objectAtIndex(2) == nil and array:objectAtIndex(-1) == nil and array:objectAtIndex(2^40) == nil,
      "indexes outside the array give nil")
check(array:indexOfObject(st.Node:create()) == 4294967295, "an absent object's index")
check(array:indexOfObject(node) == 1 and array:containsObject(sprite), "index and containment")
check(rawequal(array:lastObject(), node), "the last object")
array:insertObject(st.Node:create(), 99)
array:removeObjectAtIndex(7)
array:fastRemoveObjectAtIndex(7)
array:exchangeObjectAtIndex(0, 9)
array:replaceObjectAtIndex(9, st.Node:create())
array:addObject(nil)
check(array:count() == 2 and rawequal(array:objectAtIndex(0), sprite), "indexes outside change nothing")
array:exchangeObjectAtIndex(0, 1)
check(rawequal(array:objectAtIndex(0), node), "exchange by index")
array:reverseObjects()
check(rawequal(array:objectAtIndex(0), sprite), "reverse")
local copy = STArray:createWithArray(array)
check(tolua.type(copy) == "STArray" and array:isEqualToArray(array), "a copy of the array (nodes are not clonable)")
local single = STArray:createWithObject(node)
check(single:count() == 1, "an array of one object")
array:addObjectsFromArray(single)
check(array:count() == 3, "objects from another array")
array:removeObjectsInArray(single)
check(array:count() == 2, "one occurrence per object of another array removed")
-- removeObject without a flag releases the array's reference.
local held = st.Node:create()
held:retain()
local before = held:getReferenceCount()
array:addObject(held)
check(held:getReferenceCount() == before + 1, "the array retains")
array:removeObject(held)
check(held:getReferenceCount() == before, "removeObject releases by default")
held:release()
array:removeLastObject()
array:removeLastObject()
array:removeLastObject()  -- empty: nothing happens
check(array:count() == 0, "removing the last objects")
check(STArray:createWithCapacity(3):capacity() == 3, "a capacity")
check(STArray:createWithCapacity(2^32 - 1):count() == 0, "a huge capacity still gives an array")
check(raises("error in function 'addObject'.", array.addObject, array, 5), "a number is no object")
check(raises("invalid 'self' in function 'count'", STArray.count, nil), "a nil self")

-- Strings.
local twelve = STString:create("12")
check(tolua.type(twelve) == "STString" and twelve:intValue() == 12, "intValue")
check(twelve:compare("12") == 0 and twelve:compare("13") < 0, "compare")
check(twelve:length() == 2 and twelve:getCString() == "12", "text and length")
check(STString:create("2.5"):doubleValue() == 2.5 and STString:create("2.5"):floatValue() == 2.5, "fractions")
check(STString:create("7"):uintValue() == 7, "uintValue")
check(STString:create("false"):boolValue() == false and STString:create("yes"):boolValue(), "boolValue")
check(STString:createWithData("abcdef", 3):getCString() == "abc", "a prefix of the data")
check(STString:createWithData("abc", 4) == nil, "a length beyond the data is refused")
check(STString:createWithData("abc", -1) == nil, "a negative length is refused")
check(STString:createWithData(nil, 2) == nil, "no data")
check(twelve:isEqual(nil) == false, "nothing equals no object")
check(raises("error in function 'compare'.", twelve.compare, twelve, {}), "a table is no text")
check(STString:createWithContentsOfFile("missing.txt"):length() == 0, "a missing file gives an empty text")

-- The matrix stack.
local MODELVIEW = 0
local function translation(m) return m[13], m[14], m[15] end
kmGLPushMatrix()
kmGLLoadMatrix({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 })
local x, y = translation(director:getMatrix(MODELVIEW))
check(x == 5 and y == 6, "a loaded translation")
kmGLTranslatef(1, 2, 3)
local tx, ty, tz = translation(director:getMatrix(MODELVIEW))
check(tx == 6 and ty == 8 and tz == 3, "kmGLTranslatef moves the top")
kmGLLoadMatrix({ 2 })
local m = director:getMatrix(MODELVIEW)
check(m[1] == 2 and m[6] == 1 and m[16] == 1 and m[13] == 0, "a short table leaves the identity's other elements")
local long = {}
for i = 1, 40 do long[i] = i == 13 and 9 or (i > 16 and "not read" or 0) end
long[1], long[6], long[11], long[16] = 1, 1, 1, 1
kmGLLoadMatrix(long)
check(director:getMatrix(MODELVIEW)[13] == 9, "elements after the 16th are ignored")
check(raises("error in function 'kmGLLoadMatrix'.", kmGLLoadMatrix, { 1, "x" }), "a text in the matrix")
check(raises("error in function 'kmGLLoadMatrix'.", kmGLLoadMatrix, 5), "a number is no matrix")
kmGLPopMatrix()

-- tolua.cast.
local asSprite = tolua.cast(sprite, "Sprite")
check(tolua.type(asSprite) == "st.Sprite", "a plain name goes through the type map")
check(tolua.type(tolua.cast(sprite, "st.Sprite")) == "st.Sprite", "a full name")
check(tolua.type(tolua.cast(sprite, "STSprite")) == "st.Sprite", "an old prefixed name")
check(tolua.type(tolua.cast(copy, "STArray")) == "STArray", "an array stays an array")
check(tolua.cast(sprite, "ST") == nil, "nothing after the prefix")
check(tolua.cast(sprite) == nil, "no type name")
check(tolua.cast(node, "Sprite") == nil, "a node that is no sprite is not made one")
check(tolua.cast(io.stdout, "STArray") == nil, "a foreign value is not made an array")
check(tolua.cast(sprite, "NoSuchClass") == nil, "an unknown name")

-- LabelTTF: create centres, initWithString aligns left.
local label = st.LabelTTF:create("Old", "DejaVu Sans", 24)
check(tolua.type(label) == "st.LabelTTF", "a LabelTTF")
check(label:getHorizontalAlignment() == 1 and label:getVerticalAlignment() == 0, "create's defaults")
check(label:getString() == "Old" and label:getFontSize() == 24 and label:getFontName() == "DejaVu Sans", "its text")
local fresh = st.LabelTTF:new()
check(fresh:initWithString("Old", "DejaVu Sans", 24) == true, "initWithString")
check(fresh:getHorizontalAlignment() == 0, "initWithString's default alignment")
check(select("#", st.LabelTTF:create("Old", "DejaVu Sans")) == 0, "a count without a form gives nothing")
check(select("#", label:setString()) == 0 and label:getString() == "Old", "a missing text changes nothing")
local boxed = st.LabelTTF:create("Old", "DejaVu Sans", 24, { width = 100, height = 40 }, 2, 1)
check(boxed:getHorizontalAlignment() == 2 and boxed:getVerticalAlignment() == 1, "explicit alignments")
local d = boxed:getDimensions()
check(d.width == 100 and d.height == 40, "dimensions")
label:setBlendFunc(1, 771)
local blend = label:getBlendFunc()
check(blend.src == 1 and blend.dst == 771, "setBlendFunc with two numbers")
label:setBlendFunc({ src = 770, dst = 771 })
blend = label:getBlendFunc()
check(blend.src == 770 and blend.dst == 771, "setBlendFunc with a table")
label:setBlendFunc("x")
check(label:getBlendFunc().src == 770, "setBlendFunc with a text changes nothing")
label:setHorizontalAlignment(7)
check(label:getHorizontalAlignment() == 1, "an alignment outside the enumeration is refused")
label:enableShadow({ width = 2, height = -2 }, 0.5, 1)
label:disableShadow()
label:enableStroke({ r = 255, g = 0, b = 0 }, 2)
label:disableStroke(false)
label:setFontFillColor({ r = 0, g = 255, b = 0 })
label:setFlippedX(true)
local definition = label:getTextDefinition()
check(type(definition) == "table", "the text definition")
local defined = st.LabelTTF:createWithFontDefinition("Def", definition)
check(tolua.type(defined) == "st.LabelTTF" and defined:getString() == "Def", "createWithFontDefinition")
check(st.LabelTTF.getString(node) == nil, "another class's object is no label")

-- LabelBMFont.
local bm = st.LabelBMFont:create("0101", "digits.fnt")
check(tolua.type(bm) == "st.LabelBMFont", "a LabelBMFont")
check(bm:getString() == "0101" and bm:getFntFile() == "digits.fnt", "its text and font")
check(tolua.type(bm:getLetter(0)) == "st.Sprite", "a letter sprite")
check(bm:getLetter(99) == nil and bm:getLetter(-1) == nil, "no letter outside the text")
check(st.LabelBMFont:create("0", "missing.fnt") == nil, "a font that does not load gives nil")
check(tolua.type(st.LabelBMFont:create()) == "st.LabelBMFont", "an empty bitmap label")
local bmNew = st.LabelBMFont:new()
check(bmNew:initWithString("1", "digits.fnt") == true, "initWithString")
bm:setFntFile("digits.fnt")
bm:setBlendFunc(1, 0)
check(bm:getBlendFunc().src == 1 and bm:getBlendFunc().dst == 0, "setBlendFunc on a bitmap label")
bm:setAlignment(2)
bm:setWidth(40)
bm:setOpacityModifyRGB(false)
check(bm:isOpacityModifyRGB() == false, "opacity modifies RGB")
check(select("#", st.LabelBMFont:create("0")) == 0, "a count without a form gives nothing")

-- Engine paths push labels under their own types.
local parent = st.Node:create()
parent:addChild(label)
check(tolua.type(parent:getChildren()[1]) == "st.LabelTTF", "a LabelTTF pushed by the engine")

director:getRunningScene():addChild(parent)
director:mainLoop()

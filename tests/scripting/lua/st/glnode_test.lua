-- st.GLNode and st.DrawPrimitives in a 480x320 headless view: the draw function gets the
-- node's model-view matrix and the flags each visited frame, draws with gl.* and the
-- drawing primitives, and the pixels show it.

local checks = require("checks")
local check, errorOf, raisesArgumentError = checks.check, checks.errorOf, checks.raisesArgumentError

local GL_RGBA, GL_UNSIGNED_BYTE = 0x1908, 0x1401
local GL_SCISSOR_TEST, GL_COLOR_BUFFER_BIT = 0x0C11, 0x4000

local function pixelAt(x, y)
    return table.concat(gl.readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4), ",")
end

-- The class.
local node = st.GLNode:create()
check(tolua.type(node) == "st.GLNode", "create gives an st.GLNode")
node:setPosition(10, 20)
check(node:getPositionX() == 10, "st.Node's functions reach it")
raisesArgumentError("create", st.GLNode.create, st.GLNode, 1)
raisesArgumentError("registerScriptDrawHandler", node.registerScriptDrawHandler, node, nil)
raisesArgumentError("registerScriptDrawHandler", node.registerScriptDrawHandler, node, 5)
raisesArgumentError("unregisterScriptDrawHandler", node.unregisterScriptDrawHandler, node, 1)
raisesArgumentError("setShaderProgram", node.setShaderProgram, node, {})
check(type(st.DrawPrimitives) == "table", "st.DrawPrimitives")

local director = st.Director:getInstance()
local scene = st.Scene:create()
scene:retain()
scene:addChild(node)
director:runWithScene(scene)

-- A node without a draw function draws nothing and calls nothing.
director:mainLoop()
director:mainLoop()

local calls, matrix, flags, seen = 0, nil, nil, {}
local function draw(m, f)
    calls = calls + 1
    matrix, flags = m, f
    -- A green 8x8 corner through gl.*, a blue rectangle and a red line through the
    -- drawing primitives; read back before the frame goes on.
    gl.enable(GL_SCISSOR_TEST)
    gl.scissor(0, 0, 8, 8)
    gl.clearColor(0, 1, 0, 1)
    gl.clear(GL_COLOR_BUFFER_BIT)
    gl.disable(GL_SCISSOR_TEST)
    st.DrawPrimitives.drawSolidRect({x = 100, y = 100}, {x = 120, y = 120}, {r = 0, g = 0, b = 1, a = 1})
    st.DrawPrimitives.drawColor4B(255, 0, 0, 255)
    st.DrawPrimitives.drawLine({x = 200, y = 50.5}, {x = 300, y = 50.5}) -- through the centres of row 50
    seen.corner = pixelAt(4, 4)
    seen.rect = pixelAt(110, 110)
    seen.line = pixelAt(250, 50)
    seen.outside = pixelAt(150, 150)
end
node:registerScriptDrawHandler(function() error("replaced: never called") end)
node:registerScriptDrawHandler(draw)
director:mainLoop()
check(calls == 1, "one call per frame: " .. calls)
check(type(matrix) == "table" and #matrix == 16, "a table of 16 numbers")
local count = 0
for k, v in pairs(matrix) do
    check(type(k) == "number" and k >= 1 and k <= 16 and type(v) == "number", "keys 1 to 16 hold numbers")
    count = count + 1
end
check(count == 16, "nothing else in the matrix table")
check(matrix[13] == 10 and matrix[14] == 20 and matrix[1] == 1 and matrix[16] == 1,
      "the node's model-view matrix: " .. table.concat(matrix, ","))
check(type(flags) == "number", "the flags are a number")
check(seen.corner == "0,255,0,255", "gl.* drew the green corner: " .. seen.corner)
check(seen.rect == "0,0,255,255", "drawSolidRect drew blue: " .. seen.rect)
check(seen.line == "255,0,0,255", "drawLine drew red: " .. seen.line)
check(seen.outside ~= "0,0,255,255" and seen.outside ~= "0,255,0,255", "nothing else: " .. seen.outside)

-- Drawing primitives: argument errors and silent refusals.
local DP = st.DrawPrimitives
local points = {{x = 1, y = 1}, {x = 2, y = 2}}
DP.drawPoints(points, 0)
DP.drawPoints({}, 0)
raisesArgumentError("stDrawPoly", DP.drawPoly, points, 3, true)
raisesArgumentError("stDrawPoly", DP.drawPoly, points, 3, 1)
raisesArgumentError("drawPoints", DP.drawPoints, points, 2^32 - 1)
raisesArgumentError("drawSolidPoly", DP.drawSolidPoly, points, 3, {r = 1})
raisesArgumentError("drawCircle", DP.drawCircle, {x = 0, y = 0}, 50, 0, 32, false, "x")
raisesArgumentError("drawCircle", DP.drawCircle, {x = 0, y = 0}, 50, 0, 2^32 - 1, false)
raisesArgumentError("drawSolidCircle", DP.drawSolidCircle, {x = 0, y = 0}, 50, 0, 2^20)
raisesArgumentError("drawQuadBezier", DP.drawQuadBezier, {}, {}, {}, -1)
raisesArgumentError("drawCubicBezier", DP.drawCubicBezier, {}, {}, {}, {}, -1 / 0)
raisesArgumentError("drawColor4F", DP.drawColor4F, 1, 1, 1)
raisesArgumentError("setPointSize", DP.setPointSize, "x")
DP.drawCatmullRom({{x = 1, y = 1}, 5}, 8) -- an element that is not a point: nothing drawn
DP.drawCardinalSpline({}, 0.5, 8) -- no points: nothing drawn

-- Outside a frame, the functions draw at once in the current GL state.
gl.clearColor(0, 0, 0, 1)
gl.clear(GL_COLOR_BUFFER_BIT)
DP.drawColor4F(1, 1, 1, 1)
-- A buffer the script left bound does not stand in for the primitives' vertices.
local buffer = gl._createBuffer()
gl._bindBuffer(0x8892, buffer)
gl.bufferData(0x8892, 4, {0, 0, 0, 0}, 0x88E4)
DP.drawSolidCircle({x = 240, y = 160}, 40, 0, 32)
gl._deleteBuffer(buffer)
check(pixelAt(240, 160) == "255,255,255,255", "drawSolidCircle fills: " .. pixelAt(240, 160))
check(pixelAt(240, 100) == "0,0,0,255", "and only the circle: " .. pixelAt(240, 100))
DP.setPointSize(1)
DP.drawCircle({x = 100, y = 100}, 20, 0, 16, true, 1, 1)
DP.drawPoly({{x = 1, y = 1}, {x = 30, y = 1}, {x = 30, y = 30}}, 3, false)
DP.drawSolidPoly({{x = 1, y = 1}, {x = 30, y = 1}, {x = 30, y = 30}}, 3, {r = 1, g = 0, b = 0, a = 1})
DP.drawRect({x = 300, y = 10}, {x = 320, y = 30})
DP.drawPoint({x = 5, y = 5})
DP.drawQuadBezier({x = 0, y = 0}, {x = 50, y = 50}, {x = 100, y = 0}, 16)
DP.drawCubicBezier({x = 0, y = 0}, {x = 50, y = 50}, {x = 60, y = 50}, {x = 100, y = 0}, 16)
DP.drawCatmullRom(points, 8)
DP.drawCardinalSpline(points, 0.5, 8)
check(gl.getError() == 0, "the primitives draw without GL errors")

-- After unregistering, the node draws nothing and the function is released.
node:unregisterScriptDrawHandler()
director:mainLoop()
check(calls == 1, "no call after unregistering: " .. calls)
node:registerScriptDrawHandler(draw)
director:mainLoop()
check(calls == 2, "a new function is called again")
node:removeFromParent()
director:mainLoop()
check(calls == 2, "a node out of the scene is not drawn")
scene:release()

io.write("glnode_test passed\n")

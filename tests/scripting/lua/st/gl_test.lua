-- Module "gl" in the headless context of a 480x320 view: plain calls, results, buffers,
-- the texts of the argument errors and the refusal of lengths and counts shorter than the
-- data OpenGL would touch.

local checks = require("checks")
local check, errorOf, raisesArgumentError = checks.check, checks.errorOf, checks.raisesArgumentError

local GL_RGBA, GL_RGB, GL_UNSIGNED_BYTE, GL_FLOAT = 0x1908, 0x1907, 0x1401, 0x1406
local GL_COLOR_BUFFER_BIT = 0x4000
local GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW = 0x8892, 0x8893, 0x88E4
local GL_TEXTURE_2D = 0x0DE1
local GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT = 0x0D05, 0x0CF5
local GL_DEPTH_WRITEMASK = 0x0B72
local GL_DEPTH_TEST = 0x0B71

-- Count of the functions: every one the module has.
local count = 0
for _, v in pairs(gl) do
    if type(v) == "function" then count = count + 1 end
end
check(count == 128, "gl has " .. count .. " functions")

-- Clear and read back.
gl.clearColor(1, 0, 0, 1)
gl.clear(GL_COLOR_BUFFER_BIT)
local pixel = gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(#pixel == 4 and pixel[1] == 255 and pixel[2] == 0 and pixel[3] == 0 and pixel[4] == 255,
      "red pixel: " .. table.concat(pixel, ","))
gl.clearColor(0.5, 0.5, 0.5, 1)
gl.clear(GL_COLOR_BUFFER_BIT)
pixel = gl.readPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(math.abs(pixel[1] - 128) <= 1 and pixel[1] == pixel[2] and pixel[4] == 255, "mid grey: " .. table.concat(pixel, ","))
check(#gl.readPixels(0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0) == 0, "length 0 gives an empty table")
-- Length 0 reads nothing, whatever the rest describes: OpenGL is not called, so a size
-- or format it would refuse raises no OpenGL error either.
for _, args in ipairs({ { 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE }, { 0, 0, -1, -1, GL_RGBA, GL_UNSIGNED_BYTE },
                        { 0, 0, 1, 1, 0x1903, GL_UNSIGNED_BYTE } }) do
    local pixels = gl.readPixels(args[1], args[2], args[3], args[4], args[5], args[6], 0)
    check(type(pixels) == "table" and next(pixels) == nil, "length 0 gives an empty table")
    check(gl.getError() == 0, "length 0 calls no OpenGL read")
end
check(#gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 9) == 9, "a longer buffer comes back whole")
check(gl.getError() == 0, "no GL error so far")

-- Argument errors name the OpenGL function.
raisesArgumentError("glClear", gl.clear)
raisesArgumentError("glClear", gl.clear, "x")
raisesArgumentError("glClear", gl.clear, 1, 2)
raisesArgumentError("glBlendColor", gl.blendColor, 1, 1, "x", 1)
raisesArgumentError("glDepthMask", gl.depthMask, true)
gl.depthMask(0)
check(not gl.isEnabled(GL_DEPTH_TEST), "isEnabled gives a boolean")
gl.depthMask(1)
raisesArgumentError("glGenFramebuffers", gl._createFramebuffer)
local framebuffer = gl._createFramebuffer(0)
check(type(framebuffer) == "number" and framebuffer > 0, "a new framebuffer name")
gl._deleteFramebuffer(framebuffer)
raisesArgumentError("glGenBuffers", gl._createBuffer, 1)
raisesArgumentError("glGetSupportedExtensions", gl.getSupportedExtensions, 1)
raisesArgumentError("glEnableVertexAttribs", gl.glEnableVertexAttribs)
check(errorOf(gl.clear):find("argument #1 is '[no object]'; 'number' expected", 1, true), "the error names the argument")

-- Extensions: a table of names without empty ones.
local extensions = gl.getSupportedExtensions()
check(#extensions > 0, "some extensions")
for _, name in ipairs(extensions) do check(name ~= "" and not name:find(" "), "extension name '" .. name .. "'") end

-- Pixel reads must fit the buffer: width x height x bytes per pixel, rows padded.
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 3)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 1)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 15)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 100000, 100000, GL_RGBA, GL_UNSIGNED_BYTE, 4)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, -1)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 2^40)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 1, 0x1903, GL_UNSIGNED_BYTE, 64) -- GL_RED: OpenGL ES 3
check(errorOf(gl.readPixels, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 3):find("argument #7", 1, true),
      "the short length is the argument named")
-- Rows of 3 bytes padded to 4: two rows need 7 bytes.
gl.pixelStorei(GL_PACK_ALIGNMENT, 4)
raisesArgumentError("glReadPixels", gl.readPixels, 0, 0, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, 6)
check(#gl.readPixels(0, 0, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, 7) == 7, "padded rows fit in 7 bytes")
gl.pixelStorei(GL_PACK_ALIGNMENT, 1)
check(#gl.readPixels(0, 0, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, 6) == 6, "unpadded rows fit in 6 bytes")
gl.pixelStorei(GL_PACK_ALIGNMENT, 4)
-- Only the OpenGL ES 2.0 pixel-store names: the others decide how much memory a read touches.
raisesArgumentError("glPixelStorei", gl.pixelStorei, 0x0D02, 100) -- GL_PACK_ROW_LENGTH
raisesArgumentError("glBindBuffer", gl._bindBuffer, 0x88EB, 1) -- GL_PIXEL_PACK_BUFFER

-- Textures: the pixel table and its length must cover the image.
local texture = gl._createTexture()
gl._bindTexture(GL_TEXTURE_2D, texture)
gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1)
gl.getError() -- the RGB reads above may be refused by OpenGL itself (a GL error, no memory touched)
gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 16, {255, 0, 0, 255})
check(gl.getError() == 0, "texImage2D takes a covering length")
raisesArgumentError("glTexImage2D", gl._texImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 15, {})
raisesArgumentError("glTexImage2D", gl._texImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 4096, 4096, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, {})
local zeros = gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(#zeros == 4 and zeros[1] == 0, "texSubImage2D returns its zeros")
raisesArgumentError("glTexSubImage2D", gl._texSubImage2D, GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(gl.getTexParameter(GL_TEXTURE_2D, 0x2801) > 0, "getTexParameter gives the minification filter")
gl._deleteTexture(texture)
check(not gl.isTexture(texture), "the texture is gone")

-- Buffers: n floats, 4 bytes each.
local buffer = gl._createBuffer()
gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
gl.bufferData(GL_ARRAY_BUFFER, 3, {1, 2}, GL_STATIC_DRAW)
check(gl.getError() == 0 and gl.isBuffer(buffer), "bufferData uploads")
gl.bufferSubData(GL_ARRAY_BUFFER, 1, 2, {5, 6})
check(gl.getError() == 0, "bufferSubData writes at 4 bytes")
gl.bufferSubData(GL_ARRAY_BUFFER, 2, 2, {5, 6})
check(gl.getError() == 0x0501, "bufferSubData past the 12 bytes is GL_INVALID_VALUE (8 bytes at offset 8)")
raisesArgumentError("glBufferData", gl.bufferData, GL_ARRAY_BUFFER, -1, {}, GL_STATIC_DRAW)
raisesArgumentError("glBufferData", gl.bufferData, GL_ARRAY_BUFFER, 2^31, {}, GL_STATIC_DRAW)
raisesArgumentError("glBufferSubData", gl.bufferSubData, GL_ARRAY_BUFFER, -1, 1, {})
raisesArgumentError("glCompressedTexImage2D", gl.compressedTexImage2D, GL_TEXTURE_2D, 0, 0x8D64, 4, 4, 0, 8, 1, {})
raisesArgumentError("glCompressedTexSubImage2D", gl.compressedTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, 4, 4, 0x8D64, -8, 0, {})

-- A program with uniforms of several types.
local vertexSource = [[
attribute vec4 a_position;
uniform vec3 u_offset;
uniform ivec2 u_steps;
uniform mat4 u_matrix;
uniform mat3 u_normal;
uniform mat2 u_turn;
void main() {
    vec2 turned = u_turn * a_position.xy;
    vec3 normal = u_normal * vec3(turned, 1.0);
    gl_Position = u_matrix * a_position + vec4(u_offset + normal, float(u_steps.x + u_steps.y));
}
]]
local fragmentSource = [[
precision mediump float;
uniform vec4 u_color;
uniform float u_scales[3];
uniform sampler2D u_texture;
void main() {
    gl_FragColor = u_color * (u_scales[0] + u_scales[1] + u_scales[2]) + texture2D(u_texture, vec2(0.5));
}
]]
local function compile(kind, source)
    local shader = gl._createShader(kind)
    gl._shaderSource(shader, source)
    gl._compileShader(shader)
    check(gl._getShaderParameter(shader, 0x8B81) == 1, "compiled: " .. gl._getShaderInfoLog(shader))
    return shader
end
local vs = compile(0x8B31, vertexSource)
local fs = compile(0x8B30, fragmentSource)
check(gl._getShaderSource(vs) == vertexSource, "getShaderSource gives the text back")
local program = gl._createProgram()
check(gl._getProgramInfoLog(program) == "", "a new program has an empty log")
gl._attachShader(program, vs)
gl._attachShader(program, fs)
gl._bindAttribLocation(program, 0, "a_position")
gl._linkProgram(program)
check(gl._getProgramParameter(program, 0x8B82) == 1, "linked: " .. gl._getProgramInfoLog(program))
local attached = gl._getAttachedShaders(program)
check(#attached == 2, "two attached shaders")
check(gl._getAttribLocation(program, "a_position") == 0, "attribute location")
check(gl._getAttribLocation(program, "nothing") == -1, "missing attribute")
local size, kind, name = gl._getActiveAttrib(program, 999)
check(size == -1 and kind == 4294967295 and name == "", "no attribute 999: " .. size .. " " .. kind .. " '" .. name .. "'")
check(gl.getError() == 0x0501, "attribute 999 is GL_INVALID_VALUE")
size, kind, name = gl._getActiveAttrib(program, 0)
check(size == 1 and kind == 0x8B52 and name == "a_position", "attribute 0")
gl._useProgram(program)

-- _getUniform takes the index as the location too: find the uniforms whose index and
-- location agree.
local byName = {}
local uniforms = gl._getProgramParameter(program, 0x8B86)
for i = 0, uniforms - 1 do
    local _, t, n = gl._getActiveUniform(program, i)
    byName[n] = { index = i, type = t, location = gl._getUniformLocation(program, n) }
end
local function uniformAt(n)
    local u = byName[n]
    check(u, "uniform " .. n .. " is active")
    return u.location
end
gl.uniform3f(uniformAt("u_offset"), 1, 2, 3)
gl.uniform2i(uniformAt("u_steps"), 4, 5)
gl.uniformMatrix4fv(uniformAt("u_matrix"), false, 16, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
gl.uniformMatrix3fv(uniformAt("u_normal"), 0, 9, {1, 0, 0, 0, 1, 0, 0, 0, 1})
gl.uniformMatrix2fv(uniformAt("u_turn"), 0, 4, {1, 0, 0, 1})
gl.uniform4fv(uniformAt("u_color"), 1, 4, {0.25, 0.5, 0.75, 1})
gl.uniform1fv(uniformAt("u_scales[0]"), 3, 3, {1, 2, 3})
gl.uniform1i(uniformAt("u_texture"), 0)
check(gl.getError() == 0, "uniforms set")
for n, u in pairs(byName) do
    if u.index == u.location then
        local ok, values = pcall(gl._getUniform, program, u.location)
        if u.type == 0x8B51 then check(ok and #values == 3 and values[3] == 3, "vec3 uniform") end
        if u.type == 0x8B53 then check(ok and #values == 2 and values[2] == 5, "ivec2 uniform") end
        if u.type == 0x8B5C then check(ok and #values == 16 and values[16] == 1, "mat4 uniform") end
        if u.type == 0x8B5E then
            check(not ok and tostring(values):find("error in function 'glGetUniformfv'.", 1, true), "sampler uniform refused")
        end
    end
end
-- The type comes from the index: a sampler is refused whatever sits at that location.
raisesArgumentError("glGetUniformfv", gl._getUniform, program, byName.u_texture.index)
raisesArgumentError("glGetUniformfv", gl._getUniform, program, 9999)

-- The uniform and attribute arrays must cover what OpenGL reads.
raisesArgumentError("glUniform4fv", gl.uniform4fv, uniformAt("u_color"), 1, 3, {1, 2, 3})
raisesArgumentError("glUniform1fv", gl.uniform1fv, uniformAt("u_scales[0]"), 3, 2, {1, 2})
raisesArgumentError("glUniform1fv", gl.uniform1fv, uniformAt("u_scales[0]"), -1, 0, {})
raisesArgumentError("glUniform2iv", gl.uniform2iv, uniformAt("u_steps"), 1, 1, {1})
raisesArgumentError("glUniformMatrix4fv", gl.uniformMatrix4fv, uniformAt("u_matrix"), false, 15, {})
raisesArgumentError("glUniformMatrix4fv", gl.uniformMatrix4fv, uniformAt("u_matrix"), 0, 16, {})
raisesArgumentError("glUniformMatrix3fv", gl.uniformMatrix3fv, uniformAt("u_normal"), false, 9, {})
raisesArgumentError("glUniformMatrix2fv", gl.uniformMatrix2fv, uniformAt("u_turn"), 0, 3, {})
raisesArgumentError("glVertexAttrib4fv", gl.vertexAttrib4fv, 1, 3, {1, 2, 3})
gl.vertexAttrib4fv(1, 4, {1, 2, 3, 4})
gl.vertexAttrib2fv(1, 5, {1, 2})

-- Draw a quad from a buffer over a cleared frame: the uniform colour shows.
gl.uniform3f(uniformAt("u_offset"), 0, 0, 0)
gl.uniform2i(uniformAt("u_steps"), 0, 1)
gl.uniformMatrix3fv(uniformAt("u_normal"), 0, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0})
gl.uniform1fv(uniformAt("u_scales[0]"), 3, 3, {1, 0, 0})
gl.uniform4fv(uniformAt("u_color"), 1, 4, {0, 0, 1, 1})
local white = gl._createTexture()
gl.activeTexture(0x84C0)
gl._bindTexture(GL_TEXTURE_2D, white)
gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0, 0, 0, 0})
gl.texParameteri(GL_TEXTURE_2D, 0x2801, 0x2600)
gl.clearColor(0, 0, 0, 1)
gl.clear(GL_COLOR_BUFFER_BIT)
gl.viewport(0, 0, 480, 320)
gl.disable(GL_DEPTH_TEST)
gl.disable(0x0BE2) -- blending
gl.bufferData(GL_ARRAY_BUFFER, 8, {-1, -1, 1, -1, -1, 1, 1, 1}, GL_STATIC_DRAW)
for i = 1, 15 do gl.disableVertexAttribArray(i) end
gl.enableVertexAttribArray(0)
gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
local indexBuffer = gl._createBuffer()
gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer)
gl.drawElements(4, 6, GL_FLOAT, 0) -- an index type outside the three: nothing
pixel = gl.readPixels(240, 160, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(pixel[3] == 0, "drawElements with GL_FLOAT indices draws nothing")
gl.drawElements(4, 6, 0x1403, 6, {0, 1, 2, 2, 1, 3}) -- triangles, 16-bit indices from the table
pixel = gl.readPixels(240, 160, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(pixel[1] == 0 and pixel[3] == 255, "the quad is blue: " .. table.concat(pixel, ","))
-- The same indices from the bound element buffer (n = 0, no table).
gl.clear(GL_COLOR_BUFFER_BIT)
gl.getError()
gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, 3, {0, 0, 0}, GL_STATIC_DRAW) -- 12 bytes
check(gl.getError() == 0, "element buffer filled")
gl.drawElements(4, 6, GL_UNSIGNED_BYTE, 0)
check(gl.getError() == 0, "drawElements from the element buffer")
raisesArgumentError("glDrawElements", gl.drawElements, 4, 7, 0x1403, 6, {0, 1, 2, 2, 1, 3})
raisesArgumentError("glDrawElements", gl.drawElements, 4, -1, 0x1403, 0)
gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)
raisesArgumentError("glDrawElements", gl.drawElements, 4, 6, 0x1403, 0) -- indices from address 0
gl.clear(GL_COLOR_BUFFER_BIT)
gl.drawArrays(5, 0, 4) -- a strip, over the middle half of the view (w is 2)
pixel = gl.readPixels(240, 160, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(pixel[3] == 255, "drawArrays draws the strip")
pixel = gl.readPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
check(pixel[3] == 0, "nothing outside it")
-- Vertex arrays come from buffer objects only.
gl._bindBuffer(GL_ARRAY_BUFFER, 0)
raisesArgumentError("glVertexAttribPointer", gl.vertexAttribPointer, 0, 2, GL_FLOAT, false, 0, 0)
gl.enableVertexAttribArray(1)
raisesArgumentError("glDrawArrays", gl.drawArrays, 5, 0, 4)
gl.disableVertexAttribArray(1)
gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
raisesArgumentError("glVertexAttribPointer", gl.vertexAttribPointer, 0, 2, GL_FLOAT, false, 0, -4)
gl.glEnableVertexAttribs(0)

gl._useProgram(0)
gl._bindBuffer(GL_ARRAY_BUFFER, 0)
gl._deleteBuffer(buffer)
gl._deleteBuffer(indexBuffer)
gl._deleteTexture(white)
gl.detachShader(program, vs)
gl._deleteShader(vs)
gl._deleteShader(fs)
gl._deleteProgram(program)
check(not gl.isProgram(program) and not gl.isBuffer(buffer), "names deleted")

io.write("gl_test passed\n")

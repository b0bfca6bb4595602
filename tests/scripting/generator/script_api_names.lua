-- Writes what scripts can call through the engine's bindings, one line each:
--   class NAME BASE         a class table (BASE "-" for none) of the registry
--   table NAME              a plain table of functions
--   function OWNER NAME     a function of a class, a table or ("_G") the global table
--   field OWNER NAME rw|ro  a property of a class (tolua++'s .get and .set tables)
-- Walked from the global table, leaving out Lua's own libraries and stagelua's table;
-- keys starting with "__" (metamethods) or "." and the tables tolua_ubox are tolua++'s
-- own. The game host's native modules are walked too (lfs is required first, as stagelua
-- opens it only then), and the metatables of their handles, under the names the reference
-- gives them.
require("lfs")
local registry = debug.getregistry()
local handles = { _dg_net_handle = "net.Net", _dg_conn_handle = "net.Connection" }
local typeName = {}
for name, value in pairs(registry) do
  if type(name) == "string" and type(value) == "table" then typeName[value] = name end
end
local notEngine = {}
for name in ([[_G _VERSION arg assert collectgarbage coroutine debug dofile error gcinfo getfenv
  getmetatable io ipairs load loadfile loadstring math module newproxy next os package pairs pcall
  print rawequal rawget rawset require select setfenv setmetatable string table tonumber tostring
  type unpack xpcall jit bit __G__TRACKBACK__ stagelua]]):gmatch("%S+") do
  notEngine[name] = true
end

local lines, seen = {}, {}
local function add(...) lines[#lines + 1] = table.concat({...}, " ") end

local function walk(path, t)
  if seen[t] then return end
  seen[t] = true
  if registry[path] == t then
    local base = typeName[getmetatable(t) or false] or "-"
    add("class", path, base == "tolua_commonclass" and "-" or base)
    local get, set = rawget(t, ".get"), rawget(t, ".set")
    for name in pairs(type(get) == "table" and get or {}) do
      add("field", path, tostring(name), type(set) == "table" and rawget(set, name) and "rw" or "ro")
    end
  else
    add("table", path)
  end
  for key, value in pairs(t) do
    if type(key) == "string" and not key:find("^__") and not key:find("^%.") and key ~= "tolua_ubox" then
      if type(value) == "function" then
        add("function", path, key)
      elseif type(value) == "table" then
        walk(path .. "." .. key, value)
      end
    end
  end
end

for name, value in pairs(_G) do
  if type(name) == "string" and not notEngine[name] then
    if type(value) == "function" then
      add("function", "_G", name)
    elseif type(value) == "table" then
      walk(name, value)
    end
  end
end
for metatable, name in pairs(handles) do
  add("class", name, "-")
  for key, value in pairs(registry[metatable]) do
    if type(key) == "string" and not key:find("^__") and type(value) == "function" then add("function", name, key) end
  end
end
table.sort(lines)
io.write(table.concat(lines, "\n"), "\n")

local M = {}
local names = { "a", "b", [[long
string]], 'q\'uote' }
function M.sum(t, ...)
  local s = 0
  for i, v in ipairs(t) do s = s + v * i end
  for _, v in pairs({...}) do s = s + #tostring(v) end
  return s, 0x1F, 1e-3, -2.5
end
while false do break end
repeat local x = M.sum({1}) until true
return M

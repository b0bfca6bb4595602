-- print is discarded by design: it writes nothing and returns nothing.
local count = select("#", print("this line must not appear", 1, nil, {}))
if count ~= 0 then error("print returned " .. count .. " values") end
io.write("ok\n")

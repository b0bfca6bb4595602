-- Old class names, mapped onto the current ones when these exist. The start-up runs
-- this file second of the three compatibility scripts.

stage_compat = stage_compat or { loaded = {} }
table.insert(stage_compat.loaded, "DeprecatedClass")

-- Gives `old` the value of `current` inside `module` once the module has it.
local function alias(module, old, current)
    if type(module) == "table" and module[old] == nil and module[current] ~= nil then
        module[old] = module[current]
    end
end

alias(rawget(_G, "st"), "LabelBMFont", "Label")

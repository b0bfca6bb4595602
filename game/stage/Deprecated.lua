-- Old global functions kept for scripts written against earlier versions. The start-up
-- runs this file last of the three compatibility scripts.

stage_compat = stage_compat or { loaded = {} }
table.insert(stage_compat.loaded, "Deprecated")

-- The registry of script handlers, as older scripts reach it.
function stageScriptHandlerMgr()
    return ScriptHandlerMgr:getInstance()
end

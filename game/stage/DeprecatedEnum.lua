-- Old names of engine constants that scripts written for earlier versions still use.
-- The start-up runs this file first of the three compatibility scripts.

stage_compat = stage_compat or { loaded = {} }
table.insert(stage_compat.loaded, "DeprecatedEnum")

-- Touch phases as the layer touch handler names them.
kStageTouchBegan = "began"
kStageTouchMoved = "moved"
kStageTouchEnded = "ended"
kStageTouchCancelled = "cancelled"

-- Handler kinds of the script handler registry, by their old names.
kScriptHandlerNode = 0
kScriptHandlerMenuClicked = 1
kScriptHandlerCallFunc = 2

#pragma once

// Conversions between script values and engine values, and the two type-name maps that
// every class registration fills.

#include <string>
#include <unordered_map>

// Run-time type name of an engine class (its mangled name, such as "N5stage4NodeE") to
// its script type name ("st.Node"). Cleared at stack start, filled by class registrations.
extern std::unordered_map<std::string, std::string> g_luaType;
// Script class name without module ("Node") to its full script type name ("st.Node").
extern std::unordered_map<std::string, std::string> g_typeCast;

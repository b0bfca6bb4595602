#pragma once
// The script-reachable class "Analytics" (through c_bridge.call). Stand-in for the
// usage-analytics reporter: reports are written to the log ("analytics: ...").
namespace stage {
class Analytics {
public:
    // Adds the class and its methods to the class registry.
    static void registerClass();
};
}  // namespace stage

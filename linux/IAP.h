#pragma once
// The script-reachable class "IAP" (through c_bridge.call): forwards to the shared
// purchase plugin.
namespace stage {
class IAP {
public:
    // Adds the class and its methods to the class registry.
    static void registerClass();
};
}  // namespace stage

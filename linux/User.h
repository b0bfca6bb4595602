#pragma once
// The script-reachable class "User" (through c_bridge.call): forwards to the shared
// account plugin.
namespace stage {
class User {
public:
    // Adds the class and its methods to the class registry.
    static void registerClass();
};
}  // namespace stage

#pragma once

#include <unordered_map>

namespace stage {

// The objects of class T that exist now, by address: for values that outlive the objects
// they name (a script's, which the engine cannot clear) to ask before use. T adds itself
// in its constructor and drops itself first thing in its destructor.
template <class T>
class PhysicsLiveObjects {
public:
    static void add(T* object) { objects()[object] = object; }
    static void drop(const T* object) { objects().erase(object); }
    static T* find(const void* address) {
        const auto found = objects().find(address);
        return found != objects().end() ? found->second : nullptr;
    }

private:
    static std::unordered_map<const void*, T*>& objects() {
        static std::unordered_map<const void*, T*> live;
        return live;
    }
};

}  // namespace stage

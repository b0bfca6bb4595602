#pragma once

#include <string>
#include <vector>

namespace stage {

class Ref;

// Holds references given up with autorelease() until clear() drops them.
// Constructing a pool pushes it on the manager's stack; destroy it while it is current.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    // Takes over one reference; the count is not changed.
    void addObject(Ref* object);
    // Releases every entry present when the clear began (once per entry), in order.
    void clear();
    bool contains(Ref* object) const;
    const std::string& getName() const { return _name; }
    size_t size() const { return _managedObjectArray.size(); }

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

// The stack of pools; the last one is current. Created on first use with the
// default pool "stage autorelease pool".
class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }
    bool isObjectInPools(Ref* object) const;
    size_t getPoolCount() const { return _releasePoolStack.size(); }

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    static PoolManager* s_singleInstance;
    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace stage

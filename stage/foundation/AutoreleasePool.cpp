#include "stage/foundation/AutoreleasePool.h"

#include "stage/foundation/Ref.h"

#include <algorithm>

namespace stage {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjectArray.push_back(object); }

void AutoreleasePool::clear() {
    // A destructor run by a release may autorelease into this pool again. Swap the
    // entries out first, so the walk sees exactly what was present when it began and
    // objects added meanwhile wait for the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjectArray);
    for (Ref* obj : releasing) obj->release();
    // Hand the buffer back (keeping its capacity) unless the walk added entries.
    if (_managedObjectArray.empty()) {
        releasing.clear();
        _managedObjectArray.swap(releasing);
    }
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) !=
           _managedObjectArray.end();
}

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        // Store the manager before the default pool exists: the pool's constructor
        // asks for the manager again to push itself.
        s_singleInstance = new PoolManager();
        new AutoreleasePool("stage autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() { _releasePoolStack.reserve(10); }

PoolManager::~PoolManager() {
    // Top-down: each pool clears itself and pops itself off the stack.
    while (!_releasePoolStack.empty()) delete _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const {
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(object)) return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) _releasePoolStack.pop_back();
}

}  // namespace stage

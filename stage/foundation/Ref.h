#pragma once

#include <cstdint>

namespace stage {

// Intrusive reference count, the base of every shared engine object.
// The count starts at 1; release() at 0 deletes the object. Main thread only.
class Ref {
public:
    virtual ~Ref();

    void retain() { ++_referenceCount; }
    void release();
    // Hands one reference to the current autorelease pool; returns this.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    // Identity towards the script engine. The object id is unique per process and
    // never reused; the script id is 0 until scripts have seen the object.
    unsigned int _ID;
    int _luaID = 0;
    void* _scriptObject = nullptr;

protected:
    Ref();

    unsigned int _referenceCount = 1;

private:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

}  // namespace stage

#pragma once

#include <new>

// The two-phase construction every engine class uses: create() allocates, runs init(),
// and returns the object autoreleased, or null (after deleting it) when init() failed.
#define STAGE_CREATE_FUNC(__TYPE__)            \
    static __TYPE__* create() {                \
        __TYPE__* pRet = new (std::nothrow) __TYPE__(); \
        if (pRet && pRet->init()) {            \
            pRet->autorelease();               \
            return pRet;                       \
        }                                      \
        delete pRet;                           \
        return nullptr;                        \
    }

#define STAGE_SAFE_DELETE(p)  do { delete (p); (p) = nullptr; } while (0)
#define STAGE_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define STAGE_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define STAGE_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define STAGE_SAFE_RETAIN(p)  do { if (p) { (p)->retain(); } } while (0)

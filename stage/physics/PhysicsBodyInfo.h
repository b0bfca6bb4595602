#pragma once

#include "stage/physics/ChipmunkLibrary.h"

namespace stage {

// Owns the library body of one engine body.
class PhysicsBodyInfo {
public:
    PhysicsBodyInfo() = default;
    ~PhysicsBodyInfo() {
        if (_body) chipmunk_library::cpBodyFree(_body);
    }
    PhysicsBodyInfo(const PhysicsBodyInfo&) = delete;
    PhysicsBodyInfo& operator=(const PhysicsBodyInfo&) = delete;

    cpBody* getBody() const { return _body; }
    void setBody(cpBody* body) { _body = body; }
    // Gives up ownership (the world frees a body whose joints a locked space still holds).
    cpBody* release() {
        cpBody* body = _body;
        _body = nullptr;
        return body;
    }

private:
    cpBody* _body = nullptr;
};

}  // namespace stage

#pragma once

#include "stage/physics/ChipmunkLibrary.h"

#include <unordered_map>
#include <vector>

namespace stage {

class PhysicsShape;

// The library shapes of one engine shape. Shapes that belong to no body hang on one
// process-wide static library body; a map leads from each library shape back to its info.
class PhysicsShapeInfo {
public:
    explicit PhysicsShapeInfo(PhysicsShape* shape);
    ~PhysicsShapeInfo();
    PhysicsShapeInfo(const PhysicsShapeInfo&) = delete;
    PhysicsShapeInfo& operator=(const PhysicsShapeInfo&) = delete;

    // Takes ownership of a library shape (null does nothing).
    void add(cpShape* shape);
    // Moves every library shape to `body` (the shared body for null). A library shape
    // cannot change bodies while it is in a space: then the move waits for
    // applyPendingBody, which the world runs once the space can change; false then.
    bool setBody(cpBody* body);
    bool applyPendingBody();
    bool hasPendingBody() const { return _pendingBody != nullptr; }
    // Whether any library shape is in a space.
    bool inSpace() const;

    void setGroup(cpGroup group);

    const std::vector<cpShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getShape() const { return _shape; }
    cpBody* getBody() const { return _body; }

    static PhysicsShapeInfo* find(const cpShape* shape);
    static cpBody* getSharedBody();

private:
    std::vector<cpShape*> _shapes;
    PhysicsShape* _shape;
    cpBody* _body;
    cpBody* _pendingBody = nullptr;
    cpGroup _group = CP_NO_GROUP;

    static std::unordered_map<const cpShape*, PhysicsShapeInfo*>& map();
};

}  // namespace stage

#pragma once

#include "stage/foundation/EventCustom.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/physics/PhysicsContactData.h"

#include "stage/physics/ChipmunkLibrary.h"

#include <memory>

namespace stage {

class PhysicsShape;
class PhysicsWorld;
class PhysicsContact;

// The name contacts are dispatched under.
inline const char* const PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

// Back pointer record of a contact.
struct PhysicsContactInfo {
    explicit PhysicsContactInfo(PhysicsContact* aContact) : contact(aContact) {}
    PhysicsContact* contact;
};

// One touching pair of shapes, from the begin of the touch to its separation, dispatched
// as a custom event at each of its moments.
class PhysicsContact : public EventCustom {
public:
    enum class EventCode { NONE = 0, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };

    // Not autoreleased; null when either shape is missing.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);
    ~PhysicsContact() override;

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    const PhysicsContactData* getContactData() const { return _contactData.get(); }
    const PhysicsContactData* getPreContactData() const { return _preContactData.get(); }
    void* getData() const { return _data; }
    void setData(void* data) { _data = data; }
    PhysicsWorld* getWorld() const { return _world; }

    // The latest contact points and normal; the previous record becomes the older one.
    void generateContactData();

private:
    PhysicsContact();
    bool init(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    std::unique_ptr<PhysicsContactInfo> _info;
    bool _notificationEnable = true;
    bool _result = true;
    void* _data = nullptr;
    cpArbiter* _contactInfo = nullptr;
    std::unique_ptr<PhysicsContactData> _contactData;
    std::unique_ptr<PhysicsContactData> _preContactData;

    friend class PhysicsWorld;
    friend class PhysicsWorldCallback;
    friend class EventListenerPhysicsContact;
};

// The surface values of one pre-solve step; setters change them for this step.
class PhysicsContactPreSolve {
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The pair is left alone until it separates.
    void ignore();

private:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    cpArbiter* _contactInfo;
    friend class EventListenerPhysicsContact;
};

class PhysicsContactPostSolve {
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    cpArbiter* _contactInfo;
    friend class EventListenerPhysicsContact;
};

}  // namespace stage

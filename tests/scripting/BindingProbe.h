#pragma once

// Engine-side classes of the generator's test-only module "stprobe": one of each kind the
// binding frame handles (plain objects with a derived class, script-owned objects, a class
// whose base no file registers, containers and special values, static-only classes).

#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/physics/PhysicsContactData.h"
#include "stage/physics/PhysicsMaterial.h"
#include "stage/scene/Node.h"

#include <string>
#include <vector>

namespace stage::test {

// No Ref: pushed as a plain userdata, never owned by scripts.
class ProbePlain {
public:
    virtual ~ProbePlain() = default;
    void setValue(int v) { value = v; }
    int getValue() const { return value; }
    static ProbePlain* shared() {
        static ProbePlain plain;
        return &plain;
    }
    static ProbePlain* sharedChild();

    int value = 0;
};

class ProbePlainChild : public ProbePlain {
public:
    std::string kind() const { return "child"; }
};

inline ProbePlain* ProbePlain::sharedChild() {
    static ProbePlainChild child;
    return &child;
}

// No Ref, made by scripts with "new": the script's collector deletes it.
class ProbeOwned {
public:
    ProbeOwned() { ++alive; }
    ~ProbeOwned() { --alive; }
    void setN(int v) { n = v; }
    int getN() const { return n; }
    static inline int alive = 0;
    int n = 0;
};

// A class whose base no binding file registers.
class ProbeOrphan : public Ref {
public:
    int answer() const { return 42; }
    static ProbeOrphan* create() {
        auto* orphan = new ProbeOrphan();
        orphan->autorelease();
        return orphan;
    }
};

// A node class registered by no module.
class ProbeHidden : public Node {};

class ProbeHolder : public Ref {
public:
    static ProbeHolder* create() {
        auto* holder = new ProbeHolder();
        holder->autorelease();
        return holder;
    }
    ProbeHolder() {
        auto* hidden = new ProbeHidden();
        nodes.insert("hidden", hidden);
        hidden->release();
        nodes.insert("node", Node::create());
        nodes.insert(std::string("zero\0key", 8), Node::create());
    }
    Map<std::string, Node*>& getNodes() { return nodes; }
    const char* getLabel(bool null) const { return null ? nullptr : "label"; }
    int sumInts(const std::vector<int>& values) const {
        int sum = 0;
        for (int v : values) sum += v;
        return sum;
    }
    double sumNumbers(const std::vector<float>& values) const {
        double sum = 0;
        for (float v : values) sum += v;
        return sum;
    }
    unsigned char echoByte(unsigned char b) const { return b; }
    PhysicsMaterial echoMaterial(const PhysicsMaterial& material) const { return material; }
    const PhysicsContactData* getContact(bool null) const { return null ? nullptr : &contact; }
    ProbeHidden* getHidden() { return static_cast<ProbeHidden*>(nodes.at("hidden")); }
    int blendSum(const BlendFunc& blend) const { return static_cast<int>(blend.src + blend.dst); }
    int countNodes(const Vector<Node*>& list) const { return static_cast<int>(list.size()); }
    Value echoValue(const Value& value) const { return value; }
    BlendFunc echoBlend(const BlendFunc& blend) const { return blend; }

    Map<std::string, Node*> nodes;
    PhysicsContactData contact;
};

// Registered by the module's second binding file.
class ProbeSecond : public ProbeHolder {
public:
    static ProbeSecond* create() {
        auto* second = new ProbeSecond();
        second->autorelease();
        return second;
    }
    int second() const { return 2; }
};

// Static functions only; no object of it reaches scripts.
class ProbeStatics {
public:
    static int twice(int v) { return 2 * v; }
};

}  // namespace stage::test

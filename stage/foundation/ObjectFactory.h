#pragma once

#include <string>
#include <unordered_map>

namespace stage {

class Ref;

// Creates engine objects by class name. A class registers itself by building a static
// TInfo with its name and creator when the program starts.
class ObjectFactory {
public:
    // Returns a new object, or null.
    using Instance = Ref* (*)();

    struct TInfo {
        TInfo() = default;
        // Registers itself with the factory.
        TInfo(const std::string& type, Instance ins);
        TInfo(const TInfo& t);
        TInfo& operator=(const TInfo& t);
        ~TInfo();

        std::string className;
        Instance creator = nullptr;
    };

    static ObjectFactory* getInstance();
    virtual ~ObjectFactory();

    // The first record registered under a name stays in force.
    void registerType(const TInfo& t);
    // Null for an unknown name or a null creator.
    Ref* createObject(const std::string& name);

private:
    ObjectFactory() = default;

    static ObjectFactory* _sharedFactory;
    std::unordered_map<std::string, TInfo> _typeMap;
};

}  // namespace stage

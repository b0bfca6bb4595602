#pragma once

#include <string>

#include <rapidjson/document.h>

#include "stage/foundation/Component.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Value.h"

namespace editor {

// Named values of a scene object: those set in code shadow those of its JSON file.
class ComAttribute : public stage::Component {
public:
    static ComAttribute* create();
    static stage::Ref* createInstance();
    static stage::ObjectFactory::TInfo __Type;

    bool init() override;
    bool serialize(void* r) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    // Parses the whole file into the document; false when it does not parse.
    bool parse(const std::string& jsonFile);

protected:
    ComAttribute();

private:
    // True when the file's document has the member (and no value set in code hides it).
    bool fileHas(const std::string& key) const;

    stage::ValueMap _dict;
    rapidjson::MemoryPoolAllocator<> _docAllocator;
    rapidjson::Document _doc;
};

}  // namespace editor

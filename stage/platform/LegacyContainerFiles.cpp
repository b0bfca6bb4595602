// File entry points of the legacy containers. They live with the file layer so that
// the foundation library never reaches up to it.

#include "stage/foundation/__Array.h"
#include "stage/foundation/__String.h"
#include "stage/platform/FileUtils.h"

namespace stage {

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& fileName) {
    ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(fileName);
    auto* array = new __Array();
    array->initWithCapacity(static_cast<int64_t>(values.size()));
    for (const Value& value : values) array->addObject(__String::create(value.asString()));
    return array;
}

__Array* __Array::createWithContentsOfFile(const std::string& fileName) {
    __Array* array = createWithContentsOfFileThreadSafe(fileName);
    array->autorelease();
    return array;
}

__String* __String::createWithContentsOfFile(const std::string& fileName) {
    return create(FileUtils::getInstance()->getStringFromFile(fileName));
}

}  // namespace stage

#pragma once

#include "stage/ui/RichElement.h"

#include <string>

namespace stage::ui {

// An image loaded from a file when the rich text is laid out.
class RichElementImage : public RichElement {
public:
    // Autoreleased.
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    RichElementImage() { _type = Type::IMAGE; }

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

private:
    std::string _filePath;
};

}  // namespace stage::ui

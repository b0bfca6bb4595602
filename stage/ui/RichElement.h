#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"

#include <cstdint>

namespace stage::ui {

// One piece of a rich text: a text run, an image or a node. The kind fixes the type.
class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, CUSTOM };

    RichElement() = default;
    ~RichElement() override = default;

    bool init(int tag, const Color3B& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B::BLACK;
    uint8_t _opacity = 255;
};

}  // namespace stage::ui

// The hard cases of naming a generated function's arguments from its engine
// declaration (tables/names/cases.txt; generate_test.py). Read by the generator only,
// never compiled.
#pragma once

#include <string>

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"

namespace stage {
class Node;

namespace namecases {

enum class Mode { Slow, Fast };
using Level = Mode;
// Values by expression, implicit increments, a flag above the int range, a character.
enum class Flags : unsigned { None = 0, Left = 1 << 0, Right = 1 << 1, Both = Left | Right, High = 0x80000000u };
typedef enum { OldFirst = 2, OldSecond, OldLast = 'A' } OldStyle;

class Base {
public:
    static Base* create(float duration);
    static Base* create(float duration, const std::string& fileName);

    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void move(const Vec2& offset);
    void move(float dx, float dy);
    void count(int total, const std::string& label = "", bool loud = false);
    void pick(int index);
    void pick(const std::string& name);
    void rename(const std::string& name);

protected:
    void guarded(int value);

private:
    float _raw = 0;
};

class Derived : public Base {
public:
    // Nested in the class; an enumerator of another enumeration in an expression.
    enum Kind { KindFirst = 3, KindSecond, KindThird = KindFirst + 10, KindLast = static_cast<int>(Mode::Fast) + KindThird };

    explicit Derived(int capacity);
    Derived(const std::string& fileName, int capacity = 8);

    // Hides every setScale of Base; 'using' brings Base's move back beside this one.
    void setScale(float factor);
    using Base::move;
    void move(const Vec3& offset);
    using Base::guarded;

    void paint(const Color3B& color);
    void paint(const std::string& colorName);
    void tint(float amount);
    void tint(bool on);
    void setMode(Mode mode);
    void setLevel(Level level);
    void setNode(Node* node);
    void choose(int first);
    void choose(unsigned int second);
    void cast(Mode mode);
    void cast(bool enabled);
    void unnamed(float);
    void halfNamed(const Vec2& position, float);
    void rename(const std::string& title);
    void renamed(int count);
    void span(int from, int to = 10, int step = 1);
    void reach(int distance);
    void reach(int target, int speed);
    void setKind(Kind kind);
    Kind getKind() const;
    void setFlags(Flags flags);
    void setOld(OldStyle old);
    Level getLevel() const;
    int getCount() const;
    // Plain integers that carry the values of an enumeration (the table names it).
    void setStyle(int style);
    int getStyle() const;
};

#define NAMECASES_KIND(Kind) \
    class Kind : public Base { \
    public: \
        static Kind* make(float speed); \
    };

NAMECASES_KIND(MacroKind)

#undef NAMECASES_KIND

}  // namespace namecases
}  // namespace stage

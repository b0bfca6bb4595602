/*
 * Computes the difference between two keyframes and copies or converts single records. subtract
 * takes plain differences, then brings the skews within half a turn if asked, and adds whole extra
 * turns last, because limiting afterwards would take them away again. create hands out an
 * autoreleased record, which whoever keeps it must retain.
 */
#include "stage/editor/armature/BaseData.h"

#include <cstdint>

namespace editor {

namespace {

constexpr double kBaseDataPi = 3.141592653589793;
constexpr float kBaseDataTwoPi = 6.2831855f;

// Colour channels come from files as any int: their difference saturates.
int channelDifference(int to, int from) {
    // Widened first: 2147483647 minus -1 does not fit an int, and signed overflow is undefined.
    const int64_t d = int64_t(to) - int64_t(from);
    return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : int(d));
}

float limitedSkew(float skew) {
    // At most one turn is taken off or added: 4.0 becomes about -2.28, while 10.0 becomes about
    // 3.72 and stays there.
    if (skew > kBaseDataPi) skew -= kBaseDataTwoPi;
    if (skew < -kBaseDataPi) skew += kBaseDataTwoPi;
    return skew;
}

}  // namespace

BaseData* BaseData::create() {
    auto* data = new BaseData();
    data->autorelease();
    return data;
}

void BaseData::copy(const BaseData* other) {
    if (other == nullptr || other == this) return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    extraTurns = other->extraTurns;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    if (from == nullptr || to == nullptr) return;
    // Each field is read before it is overwritten, so this record may itself be `from` or `to`.
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    if (hasColor || from->hasColor || to->hasColor) {
        a = channelDifference(to->a, from->a);
        r = channelDifference(to->r, from->r);
        g = channelDifference(to->g, from->g);
        b = channelDifference(to->b, from->b);
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    if (limit) {
        skewX = limitedSkew(skewX);
        skewY = limitedSkew(skewY);
    }
    if (to->extraTurns != 0.0f) {
        // Rotation has opposite signs in the two skews: one extra turn takes differences of 0.5
        // and -0.5 to about 6.78 and -6.78.
        const double turn = 2.0 * kBaseDataPi * double(to->extraTurns);
        skewX = static_cast<float>(double(skewX) + turn);
        skewY = static_cast<float>(double(skewY) - turn);
    }
}

void BaseData::setColor(const stage::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

stage::Color4B BaseData::getColor() {
    // The casts wrap rather than clamp: 300 becomes 44 and -1 becomes 255.
    return stage::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                          static_cast<uint8_t>(a));
}

}  // namespace editor

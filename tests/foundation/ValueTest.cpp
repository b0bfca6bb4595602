/*
 * Pins down how Value, which holds nothing, a scalar, a string or one of three containers,
 * converts, copies, moves and prints. A table of rows drives the conversions, and later tests
 * follow the payload: copies are independent down to the nested containers, moves hand the
 * container over and leave the source as NONE, and assignment to the same container type keeps the
 * object and replaces what is in it. Addresses taken before an assignment and compared afterwards
 * tell reuse from reallocation. Containers can nest, so some cases assign a value from inside its
 * own payload.
 */
#include "stage/foundation/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace stage {
namespace {

using Type = Value::Type;

struct ConversionCase {
    const char* name;
    Value value;
    // Low eight bits of the integer result: 300 gives 300 - 256 = 44 and -7 gives 249.
    unsigned char asByte;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    // A std::string and not a char pointer, so the byte 0 row can expect one NUL character and
    // tell it from an empty text.
    std::string asString;
};

ValueVector smallVector() {
    return ValueVector{Value(1), Value("a")};
}

// Fractions are dropped towards zero before the byte is taken: -300.5 gives -300, and -300 + 512 =
// 212. Floats print with seven decimals and doubles with sixteen, so 258.7f shows its nearest
// float value, 258.7000122. Text is cut after seven decimals, not rounded: 1.123456789 reads as
// 1.1234567. Among the strings, the exact texts false and 0 convert to false, while False, 0.0 and
// the empty string are true. Containers convert to zero, false and an empty string.
const ConversionCase kConversions[] = {
    // name, value, byte, int, float, double, bool, string
    {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65.0f, 65.0, true, "A"},
    {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0.0f, 0.0, false, std::string(1, '\0')},
    {"byte 255", Value(static_cast<unsigned char>(255)), 255, 255, 255.0f, 255.0, true, std::string(1, '\xff')},
    {"int -7", Value(-7), 249, -7, -7.0f, -7.0, true, "-7"},
    {"int 300", Value(300), 44, 300, 300.0f, 300.0, true, "300"},
    {"int 0", Value(0), 0, 0, 0.0f, 0.0, false, "0"},
    {"int max", Value(INT_MAX), 255, INT_MAX, static_cast<float>(INT_MAX), INT_MAX, true, "2147483647"},
    {"float 1.5", Value(1.5f), 1, 1, 1.5f, 1.5, true, "1.5000000"},
    {"float -1.9", Value(-1.9f), 255, -1, -1.9f, static_cast<double>(-1.9f), true, "-1.9000000"},
    {"float 0", Value(0.0f), 0, 0, 0.0f, 0.0, false, "0.0000000"},
    {"float 258.7", Value(258.7f), 2, 258, 258.7f, static_cast<double>(258.7f), true, "258.7000122"},
    {"double 0.1", Value(0.1), 0, 0, 0.1f, 0.1, true, "0.1000000000000000"},
    {"double 1.123456789", Value(1.123456789), 1, 1, 1.123456789f, 1.123456789, true, "1.1234567890000000"},
    {"double -300.5", Value(-300.5), 212, -300, -300.5f, -300.5, true, "-300.5000000000000000"},
    {"bool true", Value(true), 1, 1, 1.0f, 1.0, true, "true"},
    {"bool false", Value(false), 0, 0, 0.0f, 0.0, false, "false"},
    {"string 12abc", Value("12abc"), 12, 12, 12.0f, 12.0, true, "12abc"},
    {"string 1.123456789", Value("1.123456789"), 1, 1, 1.1234567f, 1.1234567, true, "1.123456789"},
    {"string 300", Value(std::string("300")), 44, 300, 300.0f, 300.0, true, "300"},
    {"string -2.5", Value("-2.5"), 254, -2, -2.5f, -2.5, true, "-2.5"},
    {"string false", Value("false"), 0, 0, 0.0f, 0.0, false, "false"},
    {"string 0", Value("0"), 0, 0, 0.0f, 0.0, false, "0"},
    {"string False", Value("False"), 0, 0, 0.0f, 0.0, true, "False"},
    {"string 0.0", Value("0.0"), 0, 0, 0.0f, 0.0, true, "0.0"},
    {"string empty", Value(""), 0, 0, 0.0f, 0.0, true, ""},
    {"string null pointer", Value(static_cast<const char*>(nullptr)), 0, 0, 0.0f, 0.0, true, ""},
    {"string abc", Value("abc"), 0, 0, 0.0f, 0.0, true, "abc"},
    {"none", Value(), 0, 0, 0.0f, 0.0, false, ""},
    {"vector", Value(smallVector()), 0, 0, 0.0f, 0.0, false, ""},
    {"map", Value(ValueMap{{"k", Value(5)}}), 0, 0, 0.0f, 0.0, false, ""},
    {"int key map", Value(ValueMapIntKey{{3, Value(5)}}), 0, 0, 0.0f, 0.0, false, ""},
};

TEST(ValueTest, ConversionTable) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

// Casting a float beyond the int range, or a NaN, to int is undefined in C++, so the conversion
// has to clamp first: to INT_MAX or INT_MIN, with 0 for NaN.
TEST(ValueTest, OutOfRangeFloatsSaturateWhenTruncated) {
    struct Case { Value value; int asInt; };
    const Case cases[] = {
        {Value(1e20f), INT_MAX},
        {Value(-1e20f), INT_MIN},
        {Value(1e300), INT_MAX},
        {Value(-1e300), INT_MIN},
        {Value(std::nanf("")), 0},
        {Value(static_cast<double>(NAN)), 0},
        {Value(HUGE_VAL), INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.asInt(), c.asInt) << c.value.asString();
        // The byte comes from the clamped integer: INT_MAX ends in 0xFF and gives 255, INT_MIN
        // ends in 0x00 and gives 0.
        EXPECT_EQ(c.value.asByte(), static_cast<unsigned char>(c.asInt)) << c.value.asString();
    }
}

TEST(ValueTest, StringNumbersKeepSevenDecimalsAndAtMost255Characters) {
    EXPECT_EQ(Value("3.14159265").asDouble(), 3.1415926);
    EXPECT_EQ(Value("  42.5 apples").asDouble(), 42.5);
    EXPECT_EQ(Value("1.5e3").asDouble(), 1500.0);  // the exponent lies within the seven digits

    // A long run of digits is read from its first 255 characters only.
    std::string longNumber(300, '1');
    EXPECT_EQ(Value(longNumber).asDouble(), std::atof(std::string(255, '1').c_str()));
    // A point too late to cut at (position + 8 >= 256) leaves the 255 characters as they are.
    std::string latePoint = std::string(250, '0') + "1.23456789";
    // The point is at index 251 and 251 + 8 = 259, so no cut is made there. The first 255
    // characters are the 250 zeros and 1.234.
    EXPECT_EQ(Value(latePoint).asDouble(), 1.234);
}

TEST(ValueTest, ConstructorsGiveTheirTypes) {
    struct Case { Value value; Type type; };
    const Case cases[] = {
        {Value(), Type::NONE},
        {Value(static_cast<unsigned char>(1)), Type::BYTE},
        {Value(1), Type::INTEGER},
        {Value(1.0f), Type::FLOAT},
        {Value(1.0), Type::DOUBLE},
        {Value(true), Type::BOOLEAN},
        {Value("x"), Type::STRING},
        {Value(std::string("x")), Type::STRING},
        {Value(ValueVector()), Type::VECTOR},
        {Value(ValueMap()), Type::MAP},
        {Value(ValueMapIntKey()), Type::INT_KEY_MAP},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.isNull(), c.type == Type::NONE);
    }
    // Fixes the number and the width of the enumeration: a new type placed before INT_KEY_MAP
    // would shift it and fail here.
    EXPECT_EQ(static_cast<int>(Type::INT_KEY_MAP), 9);
    EXPECT_EQ(sizeof(Type), 4u);
    EXPECT_TRUE(Value::Null.isNull());
    // The const accessors hand out these shared containers for a value of another type, so they
    // have to stay empty.
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(ValueMapIntKeyNull.empty());
}

TEST(ValueTest, ContainerConstructorsCopyOrTakeOver) {
    ValueMap map{{"a", Value(1)}, {"b", Value("two")}};
    Value copied(map);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(copied.asValueMap().at("b").asString(), "two");
    // Writes through the accessor reach the copy's own map; the map it was built from keeps 1.
    copied.asValueMap()["a"] = 9;
    EXPECT_EQ(map.at("a").asInt(), 1);

    Value taken(std::move(map));
    EXPECT_EQ(taken.asValueMap().size(), 2u);
    EXPECT_TRUE(map.empty());  // NOLINT(bugprone-use-after-move)

    ValueVector vector{Value(1), Value(2)};
    Value fromVector(vector);
    EXPECT_EQ(fromVector.asValueVector().size(), 2u);
    EXPECT_EQ(vector.size(), 2u);

    ValueMapIntKey intMap{{7, Value("seven")}};
    Value fromIntMap(intMap);
    EXPECT_EQ(fromIntMap.asIntKeyMap().at(7).asString(), "seven");
}

TEST(ValueTest, CopyIsDeep) {
    ValueMap inner{{"n", Value(1)}};
    Value original(ValueVector{Value(inner), Value("s")});
    Value copy(original);
    // The change is made two levels down. A copy that shared the inner map would show 2 in the
    // original as well.
    copy.asValueVector()[0].asValueMap()["n"] = 2;
    copy.asValueVector()[1] = "changed";
    EXPECT_EQ(original.asValueVector()[0].asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(original.asValueVector()[1].asString(), "s");
    EXPECT_EQ(copy.asValueVector()[0].asValueMap().at("n").asInt(), 2);
}

TEST(ValueTest, CopyAssignmentReusesAnObjectOfTheSameType) {
    Value target(ValueMap{{"old", Value(1)}});
    // Remembered to show that assignment refills the same map object instead of allocating
    // another. A reference obtained earlier therefore sees the new entries.
    const ValueMap* object = &target.asValueMap();
    Value source(ValueMap{{"new", Value(2)}});
    target = source;
    EXPECT_EQ(&target.asValueMap(), object);
    EXPECT_EQ(target.asValueMap().count("old"), 0u);
    EXPECT_EQ(target.asValueMap().at("new").asInt(), 2);
    EXPECT_EQ(source.asValueMap().at("new").asInt(), 2);

    Value text("first");
    Value other("second");
    text = other;
    EXPECT_EQ(text.asString(), "second");

    Value scalar(3);
    scalar = Value(2.5f);
    EXPECT_EQ(scalar.getType(), Type::FLOAT);
    EXPECT_EQ(scalar.asFloat(), 2.5f);

    Value nothing(5);
    nothing = Value();
    EXPECT_TRUE(nothing.isNull());
}

TEST(ValueTest, ContainerAssignmentReusesAndIgnoresItsOwnContainer) {
    Value v(ValueMap{{"a", Value(1)}});
    const ValueMap* object = &v.asValueMap();
    v = ValueMap{{"b", Value(2)}};
    EXPECT_EQ(&v.asValueMap(), object);
    EXPECT_EQ(v.asValueMap().size(), 1u);
    EXPECT_EQ(v.asValueMap().at("b").asInt(), 2);

    // The argument is the very map that v owns. Clearing the target before copying would empty the
    // source too, so the assignment has to cope with both being one object.
    v = v.asValueMap();
    EXPECT_EQ(v.asValueMap().at("b").asInt(), 2);

    v = ValueVector{Value(1), Value(2), Value(3)};
    EXPECT_EQ(v.getType(), Type::VECTOR);
    v = v.asValueVector();
    EXPECT_EQ(v.asValueVector().size(), 3u);

    ValueMapIntKey intMap{{1, Value(true)}};
    v = intMap;
    EXPECT_EQ(v.getType(), Type::INT_KEY_MAP);
    EXPECT_TRUE(v.asIntKeyMap().at(1).asBool());
}

TEST(ValueTest, ScalarAssignmentReleasesTheOldPayload) {
    // ASan's leak check proves the string, vector and map are freed.
    Value v("a string long enough to live on the heap, not in the small buffer");
    v = 5;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);

    v = ValueVector{Value("x")};
    v = 2.5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    v = ValueMap{{"k", Value("v")}};
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    v = static_cast<unsigned char>(7);
    EXPECT_EQ(v.getType(), Type::BYTE);
    v = 1.25f;
    EXPECT_EQ(v.getType(), Type::FLOAT);
    v = "text";
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "text");
    v = std::string("other");
    EXPECT_EQ(v.asString(), "other");
    // A null pointer makes an empty STRING, not NONE, the same as in the constructor.
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "");
}

TEST(ValueTest, SelfAssignmentLeavesTheValueIntact) {
    Value v(ValueVector{Value(1), Value("two")});
    Value& alias = v;
    v = alias;
    ASSERT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    // A move normally sets its source to NONE; here that would wipe the target, as both are the
    // same object.
    v = std::move(alias);
    ASSERT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector()[1].asString(), "two");
}

TEST(ValueTest, AssigningAPartOfItselfIsSafe) {
    // The assigned value lives inside the container the assignment releases.
    Value tree(ValueMap{{"frames", Value(ValueMap{{"a.png", Value(1)}})},
                        {"list", Value(ValueVector{Value(ValueVector{Value(7)}), Value("s")})},
                        {"name", Value("sheet")}});
    // Each case works on its own deep copy, because the assignment destroys the container around
    // the chosen part.
    Value a = tree;
    // Map into map: reusing the object would clear frames before it is copied, so the new content
    // has to be secured before the old goes.
    a = a.asValueMap().at("frames");
    EXPECT_EQ(a.asValueMap().at("a.png").asInt(), 1);

    Value b = tree;
    b = b.asValueMap().at("name");
    EXPECT_EQ(b.asString(), "sheet");

    Value c = tree;
    c = c.asValueMap().at("list").asValueVector();
    ASSERT_EQ(c.asValueVector().size(), 2u);

    Value d = tree;
    // The element must be taken out before the map that holds it is freed.
    d = std::move(d.asValueMap().at("list"));
    EXPECT_EQ(d.asValueVector()[1].asString(), "s");

    Value e = tree.asValueMap().at("list");
    // Both are vectors, so the path that reuses the object meets its own first element as the
    // source.
    e = e.asValueVector()[0];
    EXPECT_EQ(e.asValueVector()[0].asInt(), 7);

    Value f = tree;
    f = f.asValueMap().at("name").asString();
    EXPECT_EQ(f.asString(), "sheet");
}

TEST(ValueTest, MoveLeavesTheSourceNone) {
    Value source(ValueMap{{"k", Value(1)}});
    const ValueMap* object = &source.asValueMap();
    Value target(std::move(source));
    // The same address proves that the container was handed over, not copied entry by entry.
    EXPECT_EQ(&target.asValueMap(), object);
    EXPECT_TRUE(source.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.asInt(), 0);
    EXPECT_EQ(source.asString(), "");

    Value other("text");
    other = std::move(target);
    EXPECT_EQ(other.getType(), Type::MAP);
    EXPECT_TRUE(target.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.asDouble(), 0.0);
}

TEST(ValueTest, ClearAndReset) {
    Value v("text");
    v.reset(Type::STRING);
    EXPECT_EQ(v.asString(), "text");  // same type: the payload stays

    v.reset(Type::VECTOR);
    EXPECT_EQ(v.getType(), Type::VECTOR);
    EXPECT_TRUE(v.asValueVector().empty());

    v.reset(Type::INTEGER);
    EXPECT_EQ(v.asInt(), 0);

    v.reset(Type::INT_KEY_MAP);
    v.asIntKeyMap()[4] = "four";
    EXPECT_EQ(v.asIntKeyMap().at(4).asString(), "four");

    v.clear();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.asInt(), 0);
}

TEST(ValueTest, ContainerAccessOnAnotherTypeGivesAnEmptyContainer) {
    const Value number(3);
    EXPECT_EQ(&number.asValueVector(), &ValueVectorNull);
    EXPECT_EQ(&number.asValueMap(), &ValueMapNull);
    EXPECT_EQ(&number.asIntKeyMap(), &ValueMapIntKeyNull);

    Value mutableNumber(3);
    // Non-const access on an INTEGER accepts writes, but they are lost: the next call gives an
    // empty container again and the value keeps its type. Call reset first to turn a value into a
    // container.
    mutableNumber.asValueVector().push_back(Value(1));
    mutableNumber.asValueMap()["x"] = 1;
    mutableNumber.asIntKeyMap()[1] = 1;
    EXPECT_EQ(mutableNumber.getType(), Type::INTEGER);
    EXPECT_TRUE(mutableNumber.asValueVector().empty());
    EXPECT_TRUE(mutableNumber.asValueMap().empty());
    EXPECT_TRUE(mutableNumber.asIntKeyMap().empty());
}

TEST(ValueTest, DescriptionOfScalars) {
    struct Case { Value value; const char* text; };
    const Case cases[] = {
        {Value(), "\n\n"},
        {Value(-7), "\n-7\n"},
        {Value(1.5f), "\n1.5000000\n"},
        {Value(true), "\ntrue\n"},
        {Value("hi"), "\nhi\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.getDescription(), c.text);
    }
}

TEST(ValueTest, DescriptionOfContainers) {
    EXPECT_EQ(Value(smallVector()).getDescription(), "\n[\n\t0: 1\n\t1: a\n]\n");

    Value nested(ValueVector{Value(smallVector()), Value(2)});
    // A nested container starts on a new line behind its index, which leaves a blank after the
    // colon, and its brackets and entries move one tab further in.
    EXPECT_EQ(nested.getDescription(), "\n[\n\t0: \n\t[\n\t\t0: 1\n\t\t1: a\n\t]\n\t1: 2\n]\n");

    EXPECT_EQ(Value(ValueMap{{"key", Value("v")}}).getDescription(), "\n{\n\tkey: v\n}\n");
    EXPECT_EQ(Value(ValueMapIntKey{{-3, Value(false)}}).getDescription(), "\n{\n\t-3: false\n}\n");
    EXPECT_EQ(Value(ValueVector()).getDescription(), "\n[\n]\n");

    Value mapInVector(ValueVector{Value(ValueMap{{"k", Value(1)}})});
    EXPECT_EQ(mapInVector.getDescription(), "\n[\n\t0: \n\t{\n\t\tk: 1\n\t}\n]\n");
}

TEST(ValueTest, DescriptionListsEveryMapEntryOnce) {
    ValueMap map;
    for (int i = 0; i < 20; ++i) map["k" + std::to_string(i)] = i;
    std::string text = Value(map).getDescription();
    ASSERT_EQ(text.substr(0, 3), "\n{\n");
    ASSERT_EQ(text.substr(text.size() - 2), "}\n");
    for (int i = 0; i < 20; ++i) {
        // The tab in front and the colon behind the key keep k1 from matching in the line of k11.
        // No order of entries is assumed.
        std::string line = "\tk" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Twenty entry lines, plus one newline before the opening bracket and one after each bracket.
    // With every entry found above, this count leaves no room for a duplicate.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20 + 3);
}

}  // namespace
}  // namespace stage

/*
 * Checks the JSON getters of DictionaryHelper against one document that holds every kind of JSON
 * value. The number and text getters take a parent value, a key or index, and a default; the
 * defaults for integers, floats and texts are values the document does not hold, so getting one
 * back shows that the read found nothing usable. The sub-dictionary getters return references that
 * serve as parents for further reads, with a null value standing for a miss. The helper is a
 * single shared instance, which each test fetches when its fixture is built and destroys when it
 * ends.
 */
#include "stage/editor/data/DictionaryHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

using editor::DictionaryHelper;

// One document holding each kind of member, and some of them null.
const char* const kDocument = R"({
  "int": 7, "neg": -3, "frac": 2.75, "negfrac": -2.75, "big": 3000000000, "small": -3000000000,
  "huge": 1e40, "maxint": 2147483647, "minint": -2147483648, "overint": 2147483648.5,
  "text": "words", "numtext": "12", "t": true, "f": false, "one": 1, "nil": null,
  "list": [1.5, "two", null, 4, {"k": 5}], "empty": [], "obj": {"inner": {"deep": 9}},
  "text": "second"
})";

// GoogleTest builds a new fixture for each test, so "helper" is fetched again after the last
// TearDown destroyed the instance. The pointer must not be used after destroyInstance.
class DictionaryHelperTest : public ::testing::Test {
protected:
    // Parsed here and not in a constructor, because the ASSERT macros return from the function and
    // cannot be used in constructors. RapidJSON accepts the repeated "text" key and keeps both
    // members.
    void SetUp() override { ASSERT_FALSE(doc.Parse(kDocument).HasParseError()); }
    void TearDown() override { DictionaryHelper::destroyInstance(); }

    DictionaryHelper* helper = DictionaryHelper::getInstance();
    rapidjson::Document doc;
    // A default-made value is null. It stands for a parent that was not found, which every getter
    // has to accept.
    const rapidjson::Value nothing;
};

TEST_F(DictionaryHelperTest, IntegersWithTheirDefaults) {
    struct Case {
        const char* key;
        int expected;
    };
    // Default -99 throughout: missing, null, other types and numbers outside 32 bits.
    const Case cases[] = {{"int", 7},          {"neg", -3},          {"frac", 2},        {"negfrac", -2},
                          {"maxint", 2147483647}, {"minint", -2147483647 - 1}, {"big", -99}, {"small", -99},
                          {"huge", -99},       {"overint", -99},     {"text", -99},      {"numtext", -99},
                          {"t", -99},          {"one", 1},           {"nil", -99},       {"list", -99},
                          {"obj", -99},        {"missing", -99}};
    // Fractions are cut toward zero: 2.75 gives 2 and -2.75 gives -2, where rounding down would
    // give -3. 2147483647 still fits, while 2147483648.5 is out of range even after the cut and
    // gives the default. A text of digits such as "12" is not converted.
    for (const Case& c : cases) EXPECT_EQ(helper->getIntValue_json(doc, c.key, -99), c.expected) << c.key;
    EXPECT_EQ(helper->getIntValue_json(nothing, "int", -99), -99);
    // RapidJSON's member lookup may only be used on an object, so the helper has to check the
    // parent's type before it searches by name.
    EXPECT_EQ(helper->getIntValue_json(doc["list"], "int", -99), -99);  // not an object
    EXPECT_EQ(helper->getIntValue_json(doc, nullptr, -99), -99);
}

TEST_F(DictionaryHelperTest, FloatsWithTheirDefaults) {
    struct Case {
        const char* key;
        float expected;
    };
    // 3000000000 is too large for the integer getter but fine here. 1e40 lies above the largest
    // float, about 3.4e38, and has to give the default and not infinity.
    const Case cases[] = {{"int", 7.0f},     {"frac", 2.75f},  {"big", 3e9f},     {"huge", -1.0f},
                          {"text", -1.0f},   {"t", -1.0f},     {"nil", -1.0f},    {"list", -1.0f},
                          {"obj", -1.0f},    {"missing", -1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(helper->getFloatValue_json(doc, c.key, -1.0f), c.expected) << c.key;
    EXPECT_FLOAT_EQ(helper->getFloatValue_json(nothing, "int", -1.0f), -1.0f);
}

TEST_F(DictionaryHelperTest, BooleansAreTrueOnlyForTheLiteralTrue) {
    struct Case {
        const char* key;
        bool def;
        bool expected;
    };
    // The default applies only to a missing or null member. A value of another type is false even
    // when the default is true, the number 1 included. The integer getter differs: there a wrong
    // type gives the default.
    const Case cases[] = {{"t", false, true},   {"f", true, false},      {"one", true, false},
                          {"text", true, false}, {"list", true, false},  {"obj", true, false},
                          {"nil", true, true},   {"missing", true, true}, {"missing", false, false}};
    for (const Case& c : cases) EXPECT_EQ(helper->getBooleanValue_json(doc, c.key, c.def), c.expected) << c.key;
    EXPECT_TRUE(helper->getBooleanValue_json(nothing, "t", true));
}

TEST_F(DictionaryHelperTest, TextsAndCountsWithTheirDefaults) {
    const char* def = "default";
    // The first member of a name is the one read.
    EXPECT_STREQ(helper->getStringValue_json(doc, "text", def), "words");
    EXPECT_STREQ(helper->getStringValue_json(doc, "numtext", def), "12");
    // EXPECT_EQ compares pointers here, so the getter must hand back the very default it was given
    // and not a copy of its text.
    for (const char* key : {"int", "frac", "t", "nil", "list", "obj", "missing"})
        EXPECT_EQ(helper->getStringValue_json(doc, key, def), def) << key;
    // With no default argument a miss gives a null pointer, which callers have to test for before
    // using the text.
    EXPECT_EQ(helper->getStringValue_json(doc, "missing"), nullptr);
    EXPECT_EQ(helper->getStringValue_json(nothing, "text", def), def);

    // An empty array counts 0 and a miss gives the default, so a default of -1 lets a caller tell
    // the two apart.
    EXPECT_EQ(helper->getArrayCount_json(doc, "list", -1), 5);
    EXPECT_EQ(helper->getArrayCount_json(doc, "empty", -1), 0);
    for (const char* key : {"int", "text", "obj", "nil", "missing"})
        EXPECT_EQ(helper->getArrayCount_json(doc, key, -1), -1) << key;
    EXPECT_EQ(helper->getArrayCount_json(nothing, "list", -1), -1);
}

TEST_F(DictionaryHelperTest, ArrayElementsWithTheirDefaults) {
    struct Case {
        const char* key;
        int index;
        float number;
        const char* text;
    };
    // Every row goes through both getters. Element 3 is the integer 4, so it reads as 4.0 for the
    // float getter and as the default for the text getter. Element 4 is an object and suits
    // neither. The list has five elements, so 5 and -1 are the nearest indexes outside it.
    const Case cases[] = {{"list", 0, 1.5f, "d"},   {"list", 1, -1.0f, "two"}, {"list", 2, -1.0f, "d"},
                          {"list", 3, 4.0f, "d"},   {"list", 4, -1.0f, "d"},   {"list", 5, -1.0f, "d"},
                          {"list", -1, -1.0f, "d"}, {"empty", 0, -1.0f, "d"},  {"text", 0, -1.0f, "d"},
                          {"obj", 0, -1.0f, "d"},   {"nil", 0, -1.0f, "d"},    {"missing", 0, -1.0f, "d"}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, c.key, c.index, -1.0f), c.number)
            << c.key << "[" << c.index << "]";
        EXPECT_STREQ(helper->getStringValueFromArray_json(doc, c.key, c.index, "d"), c.text)
            << c.key << "[" << c.index << "]";
    }
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(nothing, "list", 0, -1.0f), -1.0f);
}

TEST_F(DictionaryHelperTest, SubDictionariesAreTheNullValueWhenMissingOrOutOfRange) {
    EXPECT_EQ(helper->getSubDictionary_json(doc, "obj")["inner"]["deep"].GetInt(), 9);
    EXPECT_EQ(helper->getSubDictionary_json(doc, "list", 4)["k"].GetInt(), 5);
    EXPECT_EQ(helper->getDictionaryFromArray_json(doc, "list", 4)["k"].GetInt(), 5);
    // The result need not be an object: an index into an array gives whatever element is there.
    // Wrapping one side in std::string makes this a comparison of texts and not of pointers.
    EXPECT_EQ(helper->getSubDictionary_json(doc["list"], 1).GetString(), std::string("two"));

    // The misses are: a name that is absent, a name asked of an array, an index past either end,
    // an index into an object, and a null parent. The addresses are kept until the loop runs, so
    // each returned reference has to outlive its call.
    for (const rapidjson::Value* v :
         {&helper->getSubDictionary_json(doc, "missing"), &helper->getSubDictionary_json(doc["list"], "k"),
          &helper->getSubDictionary_json(doc, "list", 5), &helper->getSubDictionary_json(doc, "list", -1),
          &helper->getSubDictionary_json(doc, "obj", 0), &helper->getDictionaryFromArray_json(doc, "missing", 0),
          &helper->getSubDictionary_json(doc["list"], 9), &helper->getSubDictionary_json(doc, 0),
          &helper->getSubDictionary_json(nothing, "obj")})
        EXPECT_TRUE(v->IsNull());

    // Chained reads through a missing sub-object give the defaults.
    const rapidjson::Value& missing = helper->getSubDictionary_json(doc, "missing");
    // The miss returns a null value, which is accepted as the next parent, so the whole chain ends
    // in the default 4. The line after it uses the same default but finds the member, and so gives
    // 9.
    EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(missing, "deeper"), "x", 4), 4);
    EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc["obj"], "inner"), "deep", 4), 9);
}

TEST_F(DictionaryHelperTest, ExistenceChecks) {
    // With a value alone, only null counts as absent. The member "f" holds false and still exists.
    EXPECT_TRUE(helper->checkObjectExist_json(doc));
    EXPECT_FALSE(helper->checkObjectExist_json(nothing));
    EXPECT_TRUE(helper->checkObjectExist_json(doc["f"]));

    // A member holding null is present.
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "nil"));
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "int"));
    EXPECT_FALSE(helper->checkObjectExist_json(doc, "missing"));
    // A name is looked up only in an object, and an index only in an array. Asking the other way
    // round gives false, as the last check with an index into the document shows.
    EXPECT_FALSE(helper->checkObjectExist_json(doc["list"], "int"));
    EXPECT_FALSE(helper->checkObjectExist_json(nothing, "int"));

    EXPECT_TRUE(helper->checkObjectExist_json(doc["list"], 0));
    EXPECT_TRUE(helper->checkObjectExist_json(doc["list"], 2));  // a null element is there
    EXPECT_FALSE(helper->checkObjectExist_json(doc["list"], 5));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["list"], -1));
    EXPECT_FALSE(helper->checkObjectExist_json(doc, 0));
}

TEST_F(DictionaryHelperTest, TheInstanceIsMadeAgainAfterItIsDestroyed) {
    EXPECT_EQ(DictionaryHelper::getInstance(), helper);
    // Destroying twice in a row must do no harm; TearDown relies on this too whenever a test has
    // already destroyed the instance. From here on "helper" points at a dead object, so the test
    // goes on with "again". The two addresses are not compared, because new memory may land where
    // the old object was.
    DictionaryHelper::destroyInstance();
    DictionaryHelper::destroyInstance();
    DictionaryHelper* again = DictionaryHelper::getInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getIntValue_json(doc, "int", 0), 7);
}

}  // namespace
}  // namespace stage::test

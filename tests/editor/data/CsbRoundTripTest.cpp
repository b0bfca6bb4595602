// JSON documents packed by the writer (and by the editorpack tool) read back through the
// loader with the same names, kinds, values and member order.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "CsbTestSupport.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace stage::test {
namespace {

using editor::CsbLoader;

// Chosen for values that are easily lost: an exponent, the smallest 32-bit integer, the largest
// unsigned 64-bit one, empty containers, and a string "null" beside a real null. In a raw string
// the escapes reach the JSON parser as written, so decoding them is part of the test.
const char* const kArmatureLike = R"({
  "content_scale": 1, "version": 1.25, "armature_data": [
    {"strVersion": "1.0", "name": "hero", "bone_data": [
      {"name": "body", "parent": "", "x": -12.5, "y": 3e-7, "kX": 0.017453292, "display_data": [
        {"name": "body.png", "displayType": 0, "skin_data": [{"x": 1, "y": 2}]}]},
      {"name": "arm", "parent": "body", "visible": true, "hidden": false, "colour": null, "z": -2147483648}]}],
  "empty_object": {}, "empty_array": [], "nested": [[1, "two"], [], [{"deep": [true]}]],
  "text with spaces": "caf\u00e9 \"quoted\"", "text": "null", "big": 18446744073709551615
})";

// What the loader should say of each node of a JSON value.
void expectedWalk(const rapidjson::Value& v, const std::string& name, int depth, std::vector<CsbSeen>& out) {
    // Goes through the document in the order walkCsb goes through the nodes: a value first, then
    // its children. Objects and arrays have no text of their own and report their name as value
    // too.
    if (v.IsObject()) {
        out.push_back({depth, 3, name, name, int(v.MemberCount())});
        for (const auto& m : v.GetObject()) expectedWalk(m.value, m.name.GetString(), depth + 1, out);
    } else if (v.IsArray()) {
        out.push_back({depth, 4, name, name, int(v.Size())});
        // Array elements have no name in JSON, so the loader has to report an empty one.
        for (const auto& e : v.GetArray()) expectedWalk(e, "", depth + 1, out);
    } else if (v.IsNull()) {
        out.push_back({depth, 0, name, "null", 0});
    } else if (v.IsBool()) {
        out.push_back({depth, v.IsTrue() ? 2 : 1, name, v.IsTrue() ? "1" : "0", 0});
    } else if (v.IsString()) {
        const std::string text = v.GetString();
        // A string "null" does not survive the trip: the loader reads it as empty, so that is what
        // is expected here.
        out.push_back({depth, 5, name, text == "null" ? "" : text, 0});
    } else {
        // A placeholder, which expectSameWalk also puts over the texts that were read. Depth, name
        // and position are thus still compared for numbers.
        out.push_back({depth, 6, name, "(number)", 0});
    }
}

// Numbers are compared by value: their texts are the writer's.
void expectSameWalk(std::vector<CsbSeen> seen, const rapidjson::Value& document) {
    std::vector<CsbSeen> expected;
    expectedWalk(document, "", 0, expected);
    std::vector<double> numbers;
    // Takes the numbers out in walk order and puts the placeholder in their place. The walk is
    // passed by value because this changes it.
    for (CsbSeen& s : seen) {
        if (s.type != 6) continue;
        numbers.push_back(std::strtod(s.value.c_str(), nullptr));
        s.value = "(number)";
    }
    EXPECT_EQ(seen, expected);
    std::vector<double> written;
    // A second pass over the document collects its numbers in the same order. For [1, "two"] the
    // string is pushed first and the 1 last, so the 1 comes off first.
    std::vector<const rapidjson::Value*> pending{&document};
    while (!pending.empty()) {
        const rapidjson::Value* v = pending.back();
        pending.pop_back();
        if (v->IsNumber()) written.push_back(v->GetDouble());
        // Pre-order: children go on the stack last first.
        if (v->IsObject())
            for (auto m = v->MemberEnd(); m != v->MemberBegin();) pending.push_back(&(--m)->value);
        if (v->IsArray())
            for (auto e = v->End(); e != v->Begin();) pending.push_back(&*--e);
    }
    // The doubles must match exactly, with no tolerance. The largest unsigned 64-bit integer
    // passes because both sides round it to the same double, 2 to the power 64.
    EXPECT_EQ(numbers, written);
}

class CsbRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(CsbRoundTrip, APackedDocumentReadsBackWithItsNamesKindsValuesAndOrder) {
    rapidjson::Document document;
    // Full precision is needed for the exact comparison: RapidJSON's default parsing is faster but
    // may miss the nearest double in the last bits.
    ASSERT_FALSE(document.Parse<rapidjson::kParseFullPrecisionFlag>(kArmatureLike).HasParseError());
    std::string file;
    std::string error;
    ASSERT_TRUE(packJson(kArmatureLike, GetParam(), file, &error)) << error;
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&file[0], file.size()));
    expectSameWalk(walkCsb(loader), document);
}

TEST_P(CsbRoundTrip, AnArrayRootAndRepeatedShapesShareKinds) {
    // The third object has the members of the first two in another order and counts as a shape of
    // its own, since a shared kind would lose that order. The 4 and "five" share the kind for the
    // array's scalars.
    const char* json = R"([{"a": 1, "b": "x"}, {"a": 2, "b": "y"}, {"b": "z", "a": 3}, 4, "five"])";
    rapidjson::Document document;
    document.Parse(json);
    CsbTree tree;
    ASSERT_TRUE(csbTreeFromJson(document, tree));
    // Two object shapes and the array's own scalars.
    EXPECT_EQ(tree.kinds.size(), 3u);
    std::string file;
    ASSERT_TRUE(packJson(json, GetParam(), file));
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&file[0], file.size()));
    expectSameWalk(walkCsb(loader), document);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, CsbRoundTrip, ::testing::Bool(), csbFormName);

TEST(CsbRoundTripTest, DocumentsThatCannotBePackedAreRefused) {
    std::string file, error;
    EXPECT_FALSE(packJson("{\"a\": ", false, file, &error));
    EXPECT_NE(error.find("JSON error"), std::string::npos) << error;
    EXPECT_FALSE(packJson("42", false, file, &error));
    EXPECT_NE(error.find("neither an object nor an array"), std::string::npos) << error;
    std::string wide = "[";
    // Builds 256 zeros, the first without a comma. That is one element more than a node's count
    // byte can hold.
    for (int i = 0; i < 256; ++i) wide += (i ? ",0" : "0");
    EXPECT_FALSE(packJson(wide + "]", false, file, &error));
    EXPECT_NE(error.find("255 at most"), std::string::npos) << error;
}

// Gives the command's exit code, or -1 if the shell did not exit normally. No test expects -1, so
// such an end shows up as a failure.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CsbRoundTripTest, EditorpackPacksAJsonFile) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.json"), kArmatureLike));
    const std::string tool = editorpackPath();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(kArmatureLike);
    for (bool compress : {false, true}) {
        const std::string out = dir.file(compress ? "packed.csb" : "plain.csb");
        ASSERT_EQ(run(tool + (compress ? " --compress " : " ") + dir.file("in.json") + " " + out), 0);
        std::string file = readFile(out);
        // A stored size of 0 in the header marks a plain body, so this shows that --compress was
        // obeyed; the loader reads both forms and would not tell.
        EXPECT_EQ(csbHeaderU32(file, csb::kStoredSizeField) != 0, compress);
        CsbLoader loader;
        ASSERT_TRUE(loader.ReadCsbBinBuff(&file[0], file.size()));
        expectSameWalk(walkCsb(loader), document);
    }
    ASSERT_TRUE(writeFile(dir.file("bad.json"), "{"));
    // The tool's exit codes: 1 for input that cannot be parsed or read, 2 for a wrong number of
    // arguments. Its error text is discarded to keep the test output readable.
    EXPECT_EQ(run(tool + " " + dir.file("bad.json") + " " + dir.file("bad.csb") + " 2>/dev/null"), 1);
    EXPECT_EQ(run(tool + " " + dir.file("missing.json") + " " + dir.file("out.csb") + " 2>/dev/null"), 1);
    EXPECT_EQ(run(tool + " only-one-argument 2>/dev/null"), 2);
}

}  // namespace
}  // namespace stage::test

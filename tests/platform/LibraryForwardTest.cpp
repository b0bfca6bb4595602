#include "stage/platform/linux/LibrarySymbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// A stand-in for a library opened on first use: its table starts empty, as when the
// library is missing, and is filled the way the real ones are.
namespace stage::forward_test_library {

#define STAGE_FORWARD_TEST_FUNCTIONS(X) X(strlen) X(srand) X(rand)

struct Api {
    STAGE_FORWARD_TEST_FUNCTIONS(STAGE_LIBRARY_SLOT)
};

Api s_forwardTestTable;
const Api& api() { return s_forwardTestTable; }

STAGE_FORWARD_TEST_FUNCTIONS(STAGE_LIBRARY_FORWARD)

}  // namespace stage::forward_test_library

namespace stage {
namespace {

namespace fake = forward_test_library;

TEST(LibraryForwardTest, MissingFunctionsDoNothingAndReturnZeroFoundOnesAreCalled) {
    fake::s_forwardTestTable = {};
    EXPECT_EQ(fake::strlen("abc"), 0u);
    fake::srand(7);  // nothing to call: no crash
    EXPECT_EQ(fake::rand(), 0);

    // Filled from the process's own libraries, as a library opened at run time would be.
    bool complete = true;
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    [](void* handle, const char* library, fake::Api& table, bool& complete) {
        STAGE_FORWARD_TEST_FUNCTIONS(STAGE_LIBRARY_TAKE_SYMBOL)
    }(self, "forward test", fake::s_forwardTestTable, complete);
    ASSERT_TRUE(complete);
    EXPECT_EQ(fake::strlen("abc"), 3u);
    fake::srand(7);
    const int first = fake::rand();
    std::srand(7);
    EXPECT_EQ(first, std::rand()) << "the same generator, reached through the table";

    // One missing name leaves the lookup incomplete (with a log line).
    struct {
        decltype(&::strlen) nonexistent_stage_function = nullptr;
    } partial;
    EXPECT_FALSE(lookupLibrarySymbol(self, "forward test", "nonexistent_stage_function",
                                     partial.nonexistent_stage_function));
    EXPECT_EQ(partial.nonexistent_stage_function, nullptr);
    dlclose(self);
    fake::s_forwardTestTable = {};
}

}  // namespace
}  // namespace stage

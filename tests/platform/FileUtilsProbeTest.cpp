/*
 * Checks which directories a path lookup tries, and in what order, without needing files on disk.
 * A subclass answers existence questions from a set of strings and logs each directory and name
 * pair before passing it to the base class. The tests compare that log, or its length, with the
 * expected probes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stage/platform/FileUtils.h"

namespace stage {
namespace {

// File utilities over a made-up set of existing paths, recording every probe.
class FakeFileUtils : public FileUtils {
public:
    // The tests build this object directly, so init() runs here, before any lookup can happen.
    FakeFileUtils() { init(); }

    std::set<std::string> existing;
    std::vector<std::pair<std::string, std::string>> probes;

    std::string getWritablePath() const override { return "/w/"; }

protected:
    bool isFileExistInternal(const std::string& filename) const override {
        return existing.count(filename) > 0;
    }
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override {
        // Logged before the base class decides, so misses are recorded as well as hits.
        probes.emplace_back(directory, filename);
        return FileUtils::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

using Probes = std::vector<std::pair<std::string, std::string>>;

TEST(FileUtilsProbe, SearchPathsOuterResolutionsInnerNameDirectoryBetween) {
    FakeFileUtils fu;
    fu.setSearchPaths({"/docs/__data__/"});
    fu.setSearchResolutionsOrder({"hd"});
    // Nothing exists, so every combination is tried: two search paths (the given one and the added
    // empty one) times two resolutions ("hd/" and the added empty one) make four probes.
    EXPECT_EQ(fu.fullPathForFilename("ui/bg.png"), "ui/bg.png");
    const Probes expected = {
        {"/docs/__data__/ui/hd/", "bg.png"},
        {"/docs/__data__/ui/", "bg.png"},
        {"ui/hd/", "bg.png"},
        {"ui/", "bg.png"},
    };
    EXPECT_EQ(fu.probes, expected);
}

TEST(FileUtilsProbe, GenericJoinAddsTheSeparator) {
    FakeFileUtils fu;
    fu.existing = {"top.png", "/abs/dir/a.png"};
    EXPECT_EQ(fu.fullPathForFilename("top.png"), "top.png");
    EXPECT_EQ(fu.getFullPathCache().at("top.png"), "top.png");
    fu.setSearchPaths({"/abs/dir"});
    EXPECT_EQ(fu.fullPathForFilename("a.png"), "/abs/dir/a.png");
    EXPECT_TRUE(fu.isFileExist("/abs/dir/a.png"));
    EXPECT_FALSE(fu.isFileExist("/abs/dir/b.png"));
}

TEST(FileUtilsProbe, CachedNamesAreNotProbedAgain) {
    FakeFileUtils fu;
    fu.existing = {"a.png"};
    EXPECT_TRUE(fu.isFileExist("a.png"));
    // The first call has filled the cache, so an unchanged count below proves that neither later
    // call searched again.
    const size_t probes = fu.probes.size();
    EXPECT_EQ(fu.fullPathForFilename("a.png"), "a.png");
    EXPECT_TRUE(fu.isFileExist("a.png"));
    EXPECT_EQ(fu.probes.size(), probes);
}

TEST(FileUtilsProbe, BaseClassHasNoPropertyLists) {
    FakeFileUtils fu;
    ValueMap m;
    m["a"] = Value(1);
    EXPECT_FALSE(fu.writeToFile(m, "/w/x.plist"));
    EXPECT_TRUE(fu.getValueMapFromFile("x.plist").empty());
    EXPECT_TRUE(fu.getValueVectorFromFile("x.plist").empty());
}

}  // namespace
}  // namespace stage

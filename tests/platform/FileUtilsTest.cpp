/*
 * Runs the shared FileUtils instance against real temporary folders. The fixture points the static
 * resource and writable folders at them, then recreates the instance, so each test starts with
 * default search paths and an empty cache. Most tests write files, ask for a name and compare the
 * path or bytes that come back. The full path cache is the state to watch: a name once found keeps
 * its answer until something clears the cache, so several tests purge between lookups.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/FileMode.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace stage {
namespace {

using Strings = std::vector<std::string>;
using test::ScopedEnv;
using test::writeFile;

// Every test gets a fresh shared instance over its own resource and writable folders.
class FileUtilsTest : public ::testing::Test {
protected:
    // The folders are set before the instance is recreated, so whatever the new instance reads at
    // creation belongs to this test.
    void SetUp() override {
        FileUtilsLinux::setResourceRoot(res.path());
        FileUtilsLinux::setWritableFolder(writable.path() + "/data");
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        // These settings are static and outlive the instance, so a later test would inherit this
        // test's folders without the reset.
        FileUtilsLinux::setResourceRoot("");
        FileUtilsLinux::setWritableFolder("");
    }

    // A file in the resource folder (the bundle stand-in).
    std::string resFile(const std::string& name, const std::string& bytes = "x") {
        // The check is an EXPECT because ASSERT macros return without a value and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(writeFile(res.file(name), bytes));
        return res.file(name);
    }

    test::TempDir res;
    test::TempDir writable;
    // A folder outside the resource root, for tests that need an absolute search path.
    test::TempDir other;
    // Not owned by the fixture. It dangles after destroyInstance(), so a test that calls that must
    // fetch the instance again.
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsTest, StartsWithOneEmptySearchPathAndResolution) {
    EXPECT_EQ(fu->getSearchPaths(), Strings{""});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), Strings{""});
    EXPECT_EQ(FileUtils::getInstance(), fu);
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    // Absolute names come back unchanged, whether they exist or not.
    EXPECT_EQ(fu->fullPathForFilename("/x/y"), "/x/y");
    // Neither the empty nor the absolute name leaves a cache entry behind.
    EXPECT_TRUE(fu->getFullPathCache().empty());
    EXPECT_TRUE(fu->isAbsolutePath("/a"));
    EXPECT_FALSE(fu->isAbsolutePath("a/b"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
}

TEST_F(FileUtilsTest, RelativeNamesResolveInTheResourceFolder) {
    const std::string bg = resFile("ui/bg.png");
    EXPECT_EQ(fu->fullPathForFilename("ui/bg.png"), bg);
    EXPECT_EQ(fu->getFullPathCache().at("ui/bg.png"), bg);
    EXPECT_TRUE(fu->isFileExist("ui/bg.png"));
    EXPECT_TRUE(fu->isFileExist(bg));
    EXPECT_FALSE(fu->isFileExist("ui/none.png"));
    // Unlike fullPathForFilename(), which hands back absolute names unchecked, isFileExist() does
    // look for an absolute path on disk.
    EXPECT_FALSE(fu->isFileExist(res.file("ui/none.png")));
    EXPECT_FALSE(fu->isFileExist(""));
}

TEST_F(FileUtilsTest, MissIsReturnedUnchangedAndNotCached) {
    EXPECT_EQ(fu->fullPathForFilename("late.png"), "late.png");
    EXPECT_TRUE(fu->getFullPathCache().empty());
    // The file appearing later is found: misses are searched again.
    const std::string late = resFile("late.png");
    EXPECT_EQ(fu->fullPathForFilename("late.png"), late);
}

TEST_F(FileUtilsTest, SetSearchPathsNormalisesAndAddsTheRoot) {
    struct Case {
        Strings given;
        Strings expected;
    };
    // Each non-empty path gets a trailing slash if it lacks one. The empty entry, which stands for
    // the resource root, is appended only when the list has none: {"a", "", "c"} keeps it in the
    // middle, and an empty list becomes {""}.
    const std::vector<Case> cases = {
        {{"res"}, {"res/", ""}},
        {{""}, {""}},
        {{"/abs", "b/"}, {"/abs/", "b/", ""}},
        {{"a", "", "c"}, {"a/", "", "c/"}},
        {{}, {""}},
    };
    for (const auto& c : cases) {
        fu->setSearchPaths(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.expected);
    }
}

TEST_F(FileUtilsTest, SetSearchResolutionsOrderNormalises) {
    fu->setSearchResolutionsOrder({"hd", "sd/"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"hd/", "sd/", ""}));
    fu->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"", "hd/"}));
    // Passing true inserts at the front, the default appends. From {"", "hd/"} this gives "ld/"
    // first and "xd/" last, and the slash already on "xd/" is not doubled.
    fu->addSearchResolutionsOrder("ld", true);
    fu->addSearchResolutionsOrder("xd/");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Strings{"ld/", "", "hd/", "xd/"}));
}

TEST_F(FileUtilsTest, AddSearchPathFrontAndBackKeepsDuplicates) {
    // The list starts as {""}. "a" is appended as "a/", "/b" goes in front as "/b/", and "a/" is
    // appended again although the same entry is already there.
    fu->addSearchPath("a");
    fu->addSearchPath("/b", true);
    fu->addSearchPath("a/");
    EXPECT_EQ(fu->getSearchPaths(), (Strings{"/b/", "", "a/", "a/"}));
}

TEST_F(FileUtilsTest, AbsoluteSearchPathWinsAndCacheHoldsUntilPurged) {
    const std::string docs = other.path() + "/__data__/";
    const std::string bundled = resFile("ui/bg.png");
    ASSERT_TRUE(writeFile(docs + "ui/bg.png", "new"));

    // The absolute folder stands before the resource root, so its copy hides the bundled one as
    // long as it is found.
    fu->setSearchPaths({docs, ""});
    EXPECT_EQ(fu->getSearchPaths(), (Strings{docs, ""}));
    EXPECT_EQ(fu->fullPathForFilename("ui/bg.png"), docs + "ui/bg.png");

    // The download is deleted: the cached path is still handed out until a purge.
    std::filesystem::remove(docs + "ui/bg.png");
    EXPECT_EQ(fu->fullPathForFilename("ui/bg.png"), docs + "ui/bg.png");
    EXPECT_TRUE(fu->isFileExist("ui/bg.png"));
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("ui/bg.png"), bundled);
}

TEST_F(FileUtilsTest, AddSearchPathKeepsTheCacheButSetSearchPathsClearsIt) {
    const std::string bundled = resFile("a.png");
    ASSERT_TRUE(writeFile(other.file("a.png"), "y"));
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundled);

    // Adding a path leaves cached answers alone, so a name that was already resolved does not see
    // the new front folder.
    fu->addSearchPath(other.path(), true);
    EXPECT_EQ(fu->fullPathForFilename("a.png"), bundled);

    // Setting the same list again still has an effect: it clears the cache, so the next lookup
    // searches afresh and finds the copy in the front folder.
    fu->setSearchPaths(fu->getSearchPaths());
    EXPECT_EQ(fu->fullPathForFilename("a.png"), other.file("a.png"));
}

TEST_F(FileUtilsTest, SearchPathIsTheOuterLoop) {
    // Second search path has the high-resolution copy; the first only the plain one.
    const std::string first = other.path() + "/first/";
    const std::string second = other.path() + "/second/";
    ASSERT_TRUE(writeFile(first + "img/a.png", "1"));
    ASSERT_TRUE(writeFile(second + "img/hd/a.png", "2"));
    fu->setSearchPaths({first, second});
    fu->setSearchResolutionsOrder({"hd"});
    // Every resolution of the first search path comes before the second path.
    EXPECT_EQ(fu->fullPathForFilename("img/a.png"), first + "img/a.png");

    ASSERT_TRUE(writeFile(first + "img/hd/a.png", "3"));
    // The previous answer is cached, so the new "hd" copy would go unnoticed without this purge.
    fu->purgeCachedEntries();
    // The resolution directory goes after the name's own directory part.
    EXPECT_EQ(fu->fullPathForFilename("img/a.png"), first + "img/hd/a.png");
}

// The paths a lookup tries are listed in its own order: a file put at any of them is
// found there once none of the paths before it holds one.
TEST_F(FileUtilsTest, SearchedPathsAreTheLookupsOwnInItsOrder) {
    const std::string docs = other.path() + "/__data__/";
    fu->setSearchPaths({docs, "packs", ""});
    fu->setSearchResolutionsOrder({"hd"});
    ValueMap lookup;
    // The mapping is applied before the search, so the candidates for "old.png" are built from
    // "ui/new.png", including its "ui/" directory.
    lookup["old.png"] = Value("ui/new.png");
    fu->setFilenameLookupDictionary(lookup);
    const std::string root = res.path() + "/";
    struct Case {
        std::string name;
        Strings expected;
    };
    // Three search paths times two resolutions ("hd/" and the added empty one) give six
    // candidates. The relative paths "packs/" and "" are placed under the resource root, while the
    // absolute one is used as it is. An absolute name yields only itself, and an empty name yields
    // nothing.
    const std::vector<Case> cases = {
        {"ui/a.png",
         {docs + "ui/hd/a.png", docs + "ui/a.png", root + "packs/ui/hd/a.png", root + "packs/ui/a.png",
          root + "ui/hd/a.png", root + "ui/a.png"}},
        {"old.png",
         {docs + "ui/hd/new.png", docs + "ui/new.png", root + "packs/ui/hd/new.png", root + "packs/ui/new.png",
          root + "ui/hd/new.png", root + "ui/new.png"}},
        {"/abs/a.png", {"/abs/a.png"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Strings paths = fu->getSearchedPaths(c.name);
        EXPECT_EQ(paths, c.expected);
        // Only relative names are tried on disk: the absolute case lies outside the temporary
        // folders, and the empty name has no candidates.
        if (c.name.empty() || c.name[0] == '/')
            continue;
        // Files are written from the last candidate to the first, so each new file comes ahead of
        // those already present and must win. Going forwards, the first file would hide all the
        // others.
        for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
            ASSERT_TRUE(writeFile(*path, "x"));
            // The same name is looked up each time round, so the cached answer from the previous
            // round has to go.
            fu->purgeCachedEntries();
            EXPECT_EQ(fu->fullPathForFilename(c.name), *path);
        }
        // Removes the candidates so that files from one case cannot answer the lookups of the
        // next.
        for (const std::string& path : paths)
            std::filesystem::remove(path);
    }
}

TEST_F(FileUtilsTest, ResolutionDirectoriesInTheResourceFolder) {
    const std::string sd = resFile("sd/icon.png");
    const std::string hd = resFile("hd/icon.png");
    fu->setSearchResolutionsOrder({"hd", "sd"});
    EXPECT_EQ(fu->fullPathForFilename("icon.png"), hd);
    // No purge is needed here: setting the resolution order drops the cached "hd" answer too.
    fu->setSearchResolutionsOrder({"sd", "hd"});
    EXPECT_EQ(fu->fullPathForFilename("icon.png"), sd);
}

TEST_F(FileUtilsTest, LookupDictionaryMapsNamesAndCachesUnderTheRequestedName) {
    const std::string b = resFile("b.png");
    // This file exists on purpose: once the dictionary is set, the mapping to "b.png" must win
    // over a real file with the requested name.
    resFile("a.png");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), res.file("a.png"));

    ValueMap lookup;
    lookup["a.png"] = Value("b.png");
    fu->setFilenameLookupDictionary(lookup);  // clears the cache
    EXPECT_EQ(fu->fullPathForFilename("a.png"), b);
    EXPECT_EQ(fu->getFullPathCache().at("a.png"), b);
    // Only the requested name becomes a key, so a direct lookup of "b.png" would still have to
    // search.
    EXPECT_EQ(fu->getFullPathCache().count("b.png"), 0u);
    // The result is the directory part of the second argument, up to its last slash, followed by
    // the mapped name: "dir/x.plist" gives "dir/", and "a.png" becomes "b.png". With no slash
    // there is no directory part, and a path ending in a slash is used whole. The test creates
    // none of these files, so the result says nothing about existence.
    EXPECT_EQ(fu->fullPathFromRelativeFile("a.png", "dir/x.plist"), "dir/b.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("c.png", "x.plist"), "c.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("c.png", "/r/s/"), "/r/s/c.png");
}

TEST_F(FileUtilsTest, LoadFilenameLookupDictionaryFromFile) {
    resFile("b.png");
    // The version is passed as a whole XML element and the filenames as a key with its value, so
    // each case can change one part and keep the rest valid.
    auto lookupFile = [](const std::string& version, const std::string& filenames) {
        return "<plist version=\"1.0\"><dict><key>metadata</key><dict><key>version</key>" +
               version + "</dict>" + filenames + "</dict></plist>";
    };
    const std::string mapping = "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>";

    // Not version 1, no filenames map, missing files: the dictionary stays empty.
    resFile("v2.plist", lookupFile("<integer>2</integer>", mapping));
    resFile("nomap.plist", lookupFile("<integer>1</integer>", "<key>filenames</key><string>x</string>"));
    resFile("nometa.plist", "<plist><dict>" + mapping + "</dict></plist>");
    resFile("broken.plist", "<plist><dict><key>");
    for (const char* name : {"v2.plist", "nomap.plist", "nometa.plist", "broken.plist", "missing.plist"}) {
        fu->loadFilenameLookupDictionaryFromFile(name);
        // There is no "a.png" in the resource folder, so the name comes back unchanged unless a
        // mapping was loaded. Misses are not cached, so the rounds do not affect each other.
        EXPECT_EQ(fu->fullPathForFilename("a.png"), "a.png") << name;
    }

    resFile("v1.plist", lookupFile("<integer>1</integer>", mapping));
    fu->loadFilenameLookupDictionaryFromFile("v1.plist");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), res.file("b.png"));

    // A later bad file leaves the loaded dictionary in place.
    fu->loadFilenameLookupDictionaryFromFile("v2.plist");
    // Without the purge the lookup could be answered from the cache and would not show that the
    // dictionary survived.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), res.file("b.png"));
}

TEST_F(FileUtilsTest, ReadersOnBytesWithAZero) {
    // The length is given because building a string from the literal alone would stop at the zero
    // byte.
    resFile("zero.bin", std::string("a\0b", 3));
    // The text reader cuts the content at the first zero byte, while the other readers keep all
    // three bytes.
    EXPECT_EQ(fu->getStringFromFile("zero.bin"), "a");
    EXPECT_EQ(fu->getDataForLua("zero.bin"), std::string("a\0b", 3));
    Data data = fu->getDataFromFile("zero.bin");
    ASSERT_EQ(data.getSize(), 3);
    EXPECT_EQ(data.getBytes()[2], 'b');

    ssize_t size = -1;
    unsigned char* bytes = fu->getFileData("zero.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), std::string("a\0b", 3));
    // The caller owns the buffer and must release it with free(), not delete.
    std::free(bytes);
}

TEST_F(FileUtilsTest, ReadersOnEmptyMissingAndFolderNames) {
    resFile("empty.txt", "");
    std::filesystem::create_directories(res.file("folder"));
    // For these three readers an empty file looks the same as a missing one, a folder or an empty
    // name.
    for (const char* name : {"empty.txt", "missing.txt", "folder", ""}) {
        EXPECT_EQ(fu->getStringFromFile(name), "") << name;
        EXPECT_EQ(fu->getDataForLua(name), "") << name;
        EXPECT_TRUE(fu->getDataFromFile(name).isNull()) << name;
    }
    for (const char* name : {"missing.txt", "folder", ""}) {
        // Starts at a value that is neither 0 nor a real size here, so the check below proves that
        // a failed read writes 0.
        ssize_t size = 7;
        EXPECT_EQ(fu->getFileData(name, "rb", &size), nullptr) << name;
        EXPECT_EQ(size, 0) << name;
    }
    // An empty file is readable: a valid buffer with size 0.
    ssize_t size = 7;
    unsigned char* bytes = fu->getFileData("empty.txt", "rb", &size);
    // A caller of getFileData() tells an empty file from a failed read by the pointer, since the
    // size is 0 in both cases.
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    // A buffer of size 0 still has to be freed.
    std::free(bytes);
}

TEST_F(FileUtilsTest, ReadersResolveThroughTheSearchPaths) {
    ASSERT_TRUE(writeFile(other.file("scripts/main.lua"), "print(1)"));
    fu->addSearchPath(other.path(), true);
    EXPECT_EQ(fu->getStringFromFile("scripts/main.lua"), "print(1)");
    // An absolute name reaches the same file without going through the search paths.
    EXPECT_EQ(fu->getStringFromFile(other.file("scripts/main.lua")), "print(1)");
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsInSlash) {
    const std::string path = fu->getWritablePath();
    // The folder was set without a trailing slash; the returned path has one, so callers can
    // append a file name directly.
    EXPECT_EQ(path, writable.path() + "/data/");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The writable and caches folders hold the player's data: the folders the engine makes
// are its owner's only, and a folder that already exists keeps its mode.
TEST_F(FileUtilsTest, FoldersMadeForPlayerDataAreTheOwnersOnly) {
    // Under this mask an ordinary mkdir with mode 0777 would give 0755, so the 0700 expected below
    // cannot come from the mask by luck.
    test::ScopedUmask umask(022);
    ASSERT_TRUE(std::filesystem::create_directory(other.file("open")));
    // The mode is set explicitly, so the later check that it is unchanged starts from a known
    // value.
    ASSERT_EQ(::chmod(other.file("open").c_str(), 0755), 0);
    // Two levels are missing here, "new" and "data". Both must be created as private folders, not
    // just the last one.
    FileUtilsLinux::setWritableFolder(other.file("open/new/data"));
    FileUtilsLinux::setCachesFolder(other.file("open/caches"));
    // The fixture's pointer is invalid from here on, so the test calls getInstance() again instead
    // of using it.
    FileUtils::destroyInstance();
    const std::string path = FileUtils::getInstance()->getWritablePath();
    EXPECT_EQ(path, other.file("open/new/data/"));
    EXPECT_EQ(FileUtilsLinux::getCachesPath(), other.file("open/caches/"));
    // TearDown() resets the resource and writable folders but not this one, so the test does it
    // itself.
    FileUtilsLinux::setCachesFolder("");
    EXPECT_EQ(test::modeOf(other.file("open")), 0755u);
    for (const char* made : {"open/new", "open/new/data", "open/caches"})
        EXPECT_EQ(test::modeOf(other.file(made)), 0700u) << made;
}

TEST_F(FileUtilsTest, DefaultWritableFolderFollowsXdgDataHome) {
    // The variables are set only for the enclosing scope. The inner block ends the first
    // XDG_DATA_HOME value before the relative one is set.
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(FileUtilsLinux::defaultWritableFolder(), "/xdg/data/stage-game/");
    }
    // A relative value is not valid and falls back to the home folder.
    ScopedEnv xdg("XDG_DATA_HOME", "relative");
    EXPECT_EQ(FileUtilsLinux::defaultWritableFolder(), "/home/someone/.local/share/stage-game/");
}

TEST_F(FileUtilsTest, DestroyInstanceStartsOverButKeepsThePopupFlag) {
    fu->addSearchPath("extra");
    fu->setPopupNotify(false);
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    EXPECT_EQ(fresh->getSearchPaths(), Strings{""});
    EXPECT_FALSE(fresh->isPopupNotify());
    // The flag outlives the instance, so it is turned on again to keep the change from leaking
    // into later tests.
    fresh->setPopupNotify(true);
    EXPECT_TRUE(fresh->isPopupNotify());
}

}  // namespace
}  // namespace stage

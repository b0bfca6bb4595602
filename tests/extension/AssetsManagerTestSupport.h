#pragma once

// Shared by the asset updater's tests: a fixture with a local HTTP server, a storage folder
// holding one earlier file, and updaters whose delegates record their events.
#include "stage/extension/AssetsManager.h"
#include "stage/extension/UpdateLock.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/HttpPeer.h"
#include "support/MainThreadPump.h"
#include "support/SettingsFolder.h"
#include "support/TempDir.h"
#include "support/ZipPackage.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace stage::test {

using namespace stage::extension;

inline const std::string kLock = UpdateLock::fileName();

inline std::set<std::string> listFolder(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// Every file and folder under `path` (relative names; folders end with "/") with the
// files' contents.
inline std::map<std::string, std::string> snapshot(const std::string& path) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        const std::string name = std::filesystem::relative(entry.path(), path).string();
        if (entry.is_directory())
            contents[name + "/"] = "";
        else
            contents[name] = readFile(entry.path().string());
    }
    return contents;
}

// Bytes of no pattern deflate can shrink to nothing.
inline std::string noteOf(size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i * 7919 % 100003) + " ";
    text.resize(size);
    return text;
}

struct UpdateEvents {
    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
    int progressAtSuccess = -1;  // the last percent heard when the success came
    bool finished() const { return successes > 0 || !errors.empty(); }
};

class AssetsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        useSettingsFolder(settings.path());
        storage = outer.file("store");
        ASSERT_TRUE(writeFile(outer.file("store/keep.txt"), "earlier install"));
        setVersion("1.2\n");
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "alpha"}, {"sub/dir/b.txt", "beta"}}));
    }
    void TearDown() override { useSettingsFolder(""); }

    void setVersion(const std::string& body) { ASSERT_TRUE(writeFile(served.file("version"), body)); }

    // A retained updater whose delegate records the events.
    AssetsManager* makeUpdater(const std::string& packagePath = "/files/pkg.zip",
                               const std::string& versionPath = "/files/version") {
        auto* manager = AssetsManager::create(
            server.url(packagePath).c_str(), server.url(versionPath).c_str(), storage.c_str(),
            [this](int code) { events.errors.push_back(code); },
            [this](int percent) { events.progress.push_back(percent); },
            [this] {
                events.successes++;
                events.progressAtSuccess = events.progress.empty() ? -1 : events.progress.back();
            });
        manager->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();  // ours is then the only reference
        return manager;
    }

    // Runs one update to its end on a fresh updater, set up by `configure` first.
    void runUpdate(const std::string& packagePath = "/files/pkg.zip",
                   const std::string& versionPath = "/files/version",
                   const std::function<void(AssetsManager*)>& configure = nullptr) {
        events = UpdateEvents();
        AssetsManager* manager = makeUpdater(packagePath, versionPath);
        if (configure) configure(manager);
        manager->update();
        EXPECT_TRUE(pumpMainThreadUntil([&] { return events.finished() && manager->getReferenceCount() == 1; }));
        manager->release();
    }

    std::string packageName() { return AssetsManager::packageFileName(server.url("/files/pkg.zip")); }

    std::string downloadedCode() {
        return UserDefault::getInstance()->getStringForKey(
            AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str());
    }
    std::string currentCode() {
        return UserDefault::getInstance()->getStringForKey(
            AssetsManager::versionCodeKey(server.url("/files/pkg.zip")).c_str());
    }

    TempDir settings;
    TempDir served;
    TempDir outer;
    std::string storage;
    HttpPeer server{served.path()};
    UpdateEvents events;
};

}  // namespace stage::test

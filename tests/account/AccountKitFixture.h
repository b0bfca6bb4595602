/*
 * Gives account tests a known starting state by resetting the process-wide kit singletons before
 * and after each test, since they would otherwise carry windows, time and settings from one test
 * into the next. A derived fixture that overrides SetUp must call this one first, because it wipes
 * the Environment; its TearDown should release its own views and then call this one. The pixel
 * helpers work as a chain: rgbaAt unpacks a bitmap's pixel, near compares it channel by channel,
 * and the stream operator prints it when an expectation fails.
 */
#pragma once
// Every account test starts from a clean kit: virtual clock at 0, no windows, a 667 x 375
// landscape screen, Documents in a scratch folder and the platform's resource bundle on
// the search paths.
#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "stage/platform/FileUtils.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stage::account::test {

inline std::string complatformSourceDir() { return std::string(stage::test::gameSourceDir()) + "/../ComPlatfrom/"; }

class AccountKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::main().reset();
        MainLoop::main().setVirtualTime(true);
        WindowServer::shared().reset();
        Environment::shared().reset();
        Environment::shared().setScreenSize(Size(667, 375));
        Environment::shared().setDocumentsPath(documents.path());
        // Saved before the resource folder is added, so that TearDown can put back the exact list.
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(complatformSourceDir(), true);
        Bitmap::clearNamedCache();
        VADedAdedivuz::sharedVADedAdedivuz()->reset();
    }
    void TearDown() override {
        WindowServer::shared().reset();
        MainLoop::main().reset();
        Environment::shared().reset();
        Bitmap::clearNamedCache();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }
    stage::test::TempDir documents;
    std::vector<std::string> searchPaths;
};

// r, g, b, a of a pixel, for readable failures.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Red sits in the top byte and alpha in the lowest: 0x11223344 gives (17, 34, 51, 68).
inline Rgba rgbaAt(const Bitmap& bitmap, int x, int y) {
    const uint32_t p = bitmap.pixel(x, y);
    return Rgba{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}
inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline bool near(const Rgba& c, const Rgba& want, int tolerance = 2) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance && std::abs(c.a - want.a) <= tolerance;
}

}  // namespace stage::account::test

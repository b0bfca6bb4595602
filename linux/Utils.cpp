/*
 * Provides the device and application helpers scripts can call: web pages, bundle metadata, free
 * memory, message boxes and update prompts. registerClass ties each selector to a static method or
 * a small lambda, and the answers are text. Prompts go to PlatformAlerts, and opened addresses are
 * also noted in a list.
 */
#include "linux/Utils.h"

#include "linux/PlatformAlerts.h"
#include "linux/UtilsAuxiliary.h"
#include "stage/foundation/Value.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/PropertyList.h"
#include "stage/platform/linux/ClassRegistry.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace stage {

namespace {

const char* const kUpdateTitle = "更新";
const char* const kForcedMessage = "最新版本上线了，请更新版本后继续游戏。";
const char* const kOptionalMessage = "最新版本上线了，更新版本体验最新玩法？";
const char* const kOk = "确定";
const char* const kCancel = "取消";

bool s_useSystemOpener = true;

// Either variable being set, even to an empty value, counts as a desktop session.
bool onDesktop() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Hands the address to the desktop's opener as one argument (no shell); false when the
// opener could not be started or refused it.
bool openOnDesktop(const std::string& url) {
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns at once after handing over; reap it so it leaves no zombie.
    int status = 0;
    // Blocks the caller until the opener exits.
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a child ended by a signal counts
    // as a refusal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void showUpdateAlert(int tag, const char* message, std::vector<std::string> buttons, const std::string& url) {
    PlatformAlert alert;
    alert.tag = tag;
    alert.title = kUpdateTitle;
    alert.message = message;
    alert.buttons = std::move(buttons);
    // Shared ownership keeps the helper alive with the alert and lets the lambda be copied, which
    // std::function requires and pressButton relies on when it copies the alert.
    auto delegate = std::make_shared<UtilsAuxiliary>(url);
    alert.delegate = [delegate](int t, long index) { delegate->alertViewClickedButtonAtIndex(t, index); };
    PlatformAlerts::show(std::move(alert));
}

}  // namespace

// Hands out the list itself, so a caller can clear it as well as read it.
std::vector<std::string>& Utils::openedPages() {
    static std::vector<std::string> pages;
    return pages;
}

void Utils::setUseSystemOpener(bool use) { s_useSystemOpener = use; }

std::string Utils::openWebpage(const std::string& url) {
    if (url.empty()) return "fail";
    // Noted before opening, so an address the opener refuses is listed too. With the opener off or
    // no desktop, noting it is all that happens and the answer is "ok".
    openedPages().push_back(url);
    if (s_useSystemOpener && onDesktop())
        return openOnDesktop(url) ? "ok" : "fail";
    return "ok";
}

// Reads the property list afresh on each call. A missing file, an unreadable one and an absent key
// all give an empty text.
std::string Utils::metaData(const std::string& key) {
    const std::string text = FileUtils::getInstance()->getStringFromFile("Info.plist");
    ValueMap info;
    if (text.empty() || PropertyList::readDictionary(text.data(), text.size(), info) != PropertyList::Result::OK)
        return std::string();
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second.asString();
}

std::string Utils::memorySize() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0) return "0";
    // Widened before multiplying, so the product does not overflow a 32-bit long. The answer is
    // capped at INT_MAX: 1,000,000 pages of 4096 bytes give 2147483647, while 100,000 pages give
    // 409600000.
    const unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    return std::to_string(bytes > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<long long>(bytes));
}

std::string Utils::updatePkg(const std::string& url) {
    // No address means the forced prompt with a single button. Otherwise the player may decline,
    // with cancel as button 0 and update as button 1.
    if (url.empty())
        showUpdateAlert(kForcedUpdateTag, kForcedMessage, {kOk}, url);
    else
        showUpdateAlert(kOptionalUpdateTag, kOptionalMessage, {kCancel, kUpdateTitle}, url);
    return "ok";
}

void Utils::registerClass() {
    ClassRegistry& r = ClassRegistry::instance();
    r.addText("Utils", "messageBox:", BridgeArgKind::Dictionary, [](const BridgeValue& v) {
        PlatformAlert alert;
        alert.title = v.textOf("title");
        alert.message = v.textOf("message");
        // No delegate is set, so pressing the one button merely closes the box.
        alert.buttons = {kOk};
        PlatformAlerts::show(std::move(alert));
        return std::string();
    });
    r.addText("Utils", "versionName", BridgeArgKind::None,
              [](const BridgeValue&) { return metaData("CFBundleShortVersionString"); });
    r.addText("Utils", "memorySize", BridgeArgKind::None, [](const BridgeValue&) { return memorySize(); });
    r.addText("Utils", "metaData:", BridgeArgKind::String, [](const BridgeValue& v) { return metaData(v.text); });
    r.addText("Utils", "channelName", BridgeArgKind::None, [](const BridgeValue&) { return metaData("ios.app.chan"); });
    r.addText("Utils", "openWebpage:", BridgeArgKind::String, [](const BridgeValue& v) { return openWebpage(v.text); });
    // The form without an argument passes an empty address and so always shows the forced prompt.
    r.addText("Utils", "updatePkg", BridgeArgKind::None, [](const BridgeValue&) { return updatePkg(""); });
    r.addText("Utils", "updatePkg:", BridgeArgKind::String, [](const BridgeValue& v) { return updatePkg(v.text); });
}

}  // namespace stage

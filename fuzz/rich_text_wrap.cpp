// Rich text wrapping: any bytes as a text run (line feeds included) in a box of any width
// from 0 up end in finite time, and no label holds part of a UTF-8 character: a label is
// valid UTF-8 or a whole invalid line. Joined, the text labels give the text without its
// line feeds. Draws on a headless GL context, as labels measure rendered text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/foundation/UTFConvert.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/text/Label.h"
#include "stage/ui/RichElementText.h"
#include "stage/ui/RichText.h"

namespace {

const stage::Color3B kInk(1, 2, 3);

bool isValid(const std::string& text) {
    const auto* p = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&p, p + text.size());
}

bool contextReady() {
    static stage::HeadlessGLContext context;
    static const bool ready = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        stage::Configuration::getInstance()->gatherGPUInfo();
        return true;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each label renders a texture: keep inputs short.
    // Without a context nothing would be measured and every input would pass.
    if (!contextReady()) std::abort();
    if (size == 0 || size > 200) return 0;
    const float width = static_cast<float>(data[0]) * 2;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::string> lines(1);
    std::string withoutFeeds;
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
            withoutFeeds += c;
        }
    }

    auto* rich = stage::ui::RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(stage::Size(width, 100));
    rich->pushBackElement(stage::ui::RichElementText::create(0, kInk, 255, text, "Helvetica", 12));
    rich->formatText();

    std::string joined;
    for (stage::Node* child : rich->getElementRenderersContainer()->getChildren()) {
        auto* label = dynamic_cast<stage::Label*>(child);
        if (!label) std::abort();
        // Blank labels that give empty lines a height keep the default colour.
        if (label->getColor() != kInk) {
            if (label->getString() != " ") std::abort();
            continue;
        }
        const std::string& shown = label->getString();
        if (!isValid(shown)) {
            bool wholeLine = false;
            for (const std::string& line : lines) wholeLine = wholeLine || line == shown;
            if (!wholeLine) std::abort();
        }
        joined += shown;
    }
    if (joined != withoutFeeds) std::abort();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

#pragma once
// UI files: any bytes are written as a UI file in the scratch folder and read by the GUI
// reader on a headless GL context (widgets make sprites and labels); the widget tree and
// its animations are released after each input. Texture paths name files beside the input
// only, and the scratch folder holds nothing but the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/ui/Widget.h"

namespace stage::fuzz {

inline bool uiContextReady() {
    static stage::HeadlessGLContext context;
    static const bool ready = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        stage::Configuration::getInstance()->gatherGPUInfo();
        return true;
    }();
    return ready;
}

inline int readUiInput(const uint8_t* data, size_t size, bool packed) {
    if (!uiContextReady()) std::abort();
    const std::string path = std::string(scratchFolder()) + (packed ? "/ui.csb" : "/ui.json");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    editor::GUIReader* reader = editor::GUIReader::getInstance();
    stage::ui::Widget* root = packed ? reader->widgetFromBinaryFile(path.c_str())
                                     : reader->widgetFromJsonFile(path.c_str());
    (void)root;
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    editor::ActionManagerEx::getInstance()->releaseActions();
    editor::GUIReader::destroyInstance();
    return 0;
}

}  // namespace stage::fuzz

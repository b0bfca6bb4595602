#pragma once
// Armature files: any bytes go to one reader with a fresh data manager; everything read is
// recorded under the file, and unloading the file leaves the manager empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/DataReaderHelper.h"

namespace stage::fuzz {

template <class Read>
int readArmatureInput(const uint8_t* data, size_t size, Read read) {
    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    editor::DataReaderHelper::_DataInfo info;
    info.filename = "fuzz";
    read(data, size, &info);
    manager->removeArmatureFileInfo("fuzz");
    if (!manager->getArmatureDatas().empty() || !manager->getAnimationDatas().empty() ||
        !manager->getTextureDatas().empty()) {
        std::abort();
    }
    editor::ArmatureDataManager::destroyInstance();
    return 0;
}

}  // namespace stage::fuzz

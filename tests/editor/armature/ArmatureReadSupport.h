#pragma once

// Shared by the armature reader tests: a fresh manager per test, reading a text with one
// reader under a file name, log capture, and comparison of read descriptions with the
// descriptions a file was written from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/DataReaderHelper.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Log.h"
#include "support/editor/ArmatureWriter.h"

namespace stage::test {

enum class ArmatureEncoding { Xml, Json, Csb };

inline const char* armatureEncodingName(ArmatureEncoding e) {
    return e == ArmatureEncoding::Xml ? "xml" : e == ArmatureEncoding::Json ? "json" : "csb";
}

// Reads `text` with the reader of `encoding` as a synchronous load of `filename`.
inline void readArmatureText(ArmatureEncoding encoding, const std::string& text,
                             const std::string& filename = "fixture") {
    editor::DataReaderHelper::_DataInfo info;
    info.filename = filename;
    switch (encoding) {
        case ArmatureEncoding::Xml: editor::DataReaderHelper::addDataFromCache(text, &info); break;
        case ArmatureEncoding::Json: editor::DataReaderHelper::addDataFromJsonCache(text, &info); break;
        case ArmatureEncoding::Csb: {
            std::vector<char> copy(text.begin(), text.end());
            editor::DataReaderHelper::addDataFromBinaryCache(copy.data(), copy.size(), &info);
            break;
        }
    }
}

inline std::string writeArmatureFile(ArmatureEncoding encoding, const ArmatureFileContent& content) {
    switch (encoding) {
        case ArmatureEncoding::Xml: return writeArmatureXml(content);
        case ArmatureEncoding::Json: return writeArmatureJson(content);
        case ArmatureEncoding::Csb: return writeArmatureCsb(content);
    }
    return std::string();
}

class ArmatureReaderTest : public ::testing::Test {
protected:
    void SetUp() override { manager = editor::ArmatureDataManager::getInstance(); }
    void TearDown() override {
        editor::ArmatureDataManager::destroyInstance();
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    editor::ArmatureDataManager* manager = nullptr;
};

}  // namespace stage::test

/*
 * Lets a test turn document bytes into a node graph: the bytes are wrapped in a Data, and a fresh
 * reader made for that call builds the graph from it.
 */
#pragma once

#include "stage/builder/NodeLoader.h"
#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/SBReader.h"
#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "support/LogCapture.h"
#include "support/SbiWriter.h"
#include "support/gl/GLTest.h"

#include <memory>
#include <string>
#include <vector>

namespace stage::test {

inline std::shared_ptr<Data> sbiData(const std::vector<unsigned char>& bytes) {
    auto data = std::make_shared<Data>();
    data->copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return data;
}

using SbiLogCapture = LogCapture;

// Reads documents with the shared loader library, as the script layer does.
class SbiTest : public GLTest {
protected:
    Node* read(const std::vector<unsigned char>& bytes, Ref* owner = nullptr) {
        reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
        reader->autorelease();
        return reader->readNodeGraphFromData(sbiData(bytes), owner, Size(200, 100));
    }
    Node* read(SbiWriter& writer, Ref* owner = nullptr) { return read(writer.build(), owner); }

    // Null until the first read, then the latest call's reader. It holds no reference of its own,
    // so retain the reader to use it after the autorelease pool drains.
    builder::SBReader* reader = nullptr;
};

}  // namespace stage::test

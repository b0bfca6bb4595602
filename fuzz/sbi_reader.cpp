// Builder documents: any bytes given to the reader with the shared loader library give a
// tree or null, never a crash or a read outside the input. An accepted tree carries its
// manager on the root, and every sequence of it starts on the tree without a fault,
// whatever shapes the keyframe values came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ParticleFuzz.h"
#include "stage/actions/ActionManager.h"
#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBReader.h"
#include "stage/foundation/Data.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::particleContextReady()) std::abort();
    auto bytes = std::make_shared<stage::Data>();
    // An exact-size copy, so the sanitizer sees any read past the input.
    if (size > 0) {
        auto* copy = static_cast<unsigned char*>(std::malloc(size));
        if (!copy) std::abort();
        std::memcpy(copy, data, size);
        bytes->fastSet(copy, static_cast<ssize_t>(size));
    }
    auto* reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    stage::Node* root = reader->readNodeGraphFromData(bytes, nullptr, stage::Size(320, 240));
    if (root) {
        auto* manager = dynamic_cast<builder::SBAnimationManager*>(root->getUserObject());
        if (!manager) std::abort();
        root->retain();
        for (builder::SBSequence* sequence : manager->getSequences())
            manager->runAnimationsForSequenceIdTweenDuration(sequence->getSequenceId(), 0.5f);
        stage::Director::getInstance()->getActionManager()->removeAllActions();
        root->release();
    }
    reader->release();
    stage::fuzz::cleanUp();
    return 0;
}

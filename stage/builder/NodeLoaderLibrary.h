#pragma once

#include "stage/foundation/Ref.h"

#include <map>
#include <string>

namespace builder {

class NodeLoader;

// Class names of document records mapped to the loaders that build them. The shared
// instance holds the built-in loaders and lives for the rest of the process.
class NodeLoaderLibrary : public stage::Ref {
public:
    static NodeLoaderLibrary* getInstance();
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    static NodeLoaderLibrary* library();
    ~NodeLoaderLibrary() override;

    void registerDefaultNodeLoaders();
    // An earlier loader under the same name stays; the new one is not used.
    void registerNodeLoader(const char* className, NodeLoader* loader);
    NodeLoader* getNodeLoader(const char* className) const;
    void purge(bool releaseNodeLoaders);

private:
    std::map<std::string, NodeLoader*> _nodeLoaders;
};

}  // namespace builder

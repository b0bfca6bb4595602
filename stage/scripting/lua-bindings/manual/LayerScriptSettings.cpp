#include "stage/scripting/lua-bindings/manual/LayerScriptSettings.h"

#include "stage/scene/Layer.h"

#include <memory>

namespace stage {

namespace {

// Keyed by the layer's Ref address: the destroyed object reports itself as a Ref.
std::unordered_map<const Ref*, std::unique_ptr<LayerScriptSettings::Settings>>& table() {
    static auto* settings = new std::unordered_map<const Ref*, std::unique_ptr<LayerScriptSettings::Settings>>();
    return *settings;
}

}  // namespace

LayerScriptSettings::Settings& LayerScriptSettings::obtain(Layer* layer) {
    auto& slot = table()[static_cast<const Ref*>(layer)];
    if (!slot) slot = std::make_unique<Settings>();
    return *slot;
}

LayerScriptSettings::Settings* LayerScriptSettings::find(const Layer* layer) {
    auto found = table().find(static_cast<const Ref*>(layer));
    return found != table().end() ? found->second.get() : nullptr;
}

void LayerScriptSettings::forget(const Ref* object) {
    auto found = table().find(object);
    if (found == table().end()) return;
    // Moved out first: releasing a listener may destroy objects that report back here.
    std::unique_ptr<Settings> settings = std::move(found->second);
    table().erase(found);
}

size_t LayerScriptSettings::count() { return table().size(); }

}  // namespace stage

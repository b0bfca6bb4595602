// TMX maps: any bytes as a map document are read into records, then built into both map
// classes, whose layers are drawn once and queried over every cell. The scratch folder
// holds a tileset file "set.tsx" and its sheet "sheet.png" for documents that name them.
// Layers above 65,536 cells are read but not built: a build sizes buffers by the layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXLayer.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "stage/tilemaps/TMXTiledMap.h"

namespace {

// As many cells as a 256 by 256 layer; a layer of exactly this size is still built.
constexpr uint32_t kMaxBuiltCells = 65536;

bool ready() {
    // Static, so the context stays alive and current for every later input, not just during setup.
    static stage::HeadlessGLContext context;
    static const bool made = [] {
        if (!context.init(16, 16) || !context.makeCurrent()) return false;
        // The GPU queries and the renderer's buffers need a current GL context, so both follow
        // makeCurrent.
        stage::Configuration::getInstance()->gatherGPUInfo();
        stage::Director::getInstance()->getRenderer()->initGLView();
        const std::string folder = stage::fuzz::scratchFolder();
        // 256 bytes of 255 make an opaque white 8 by 8 RGBA sheet, which holds four 4 by 4 tiles.
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        stage::Image image;
        if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, false) ||
            !image.saveToFile(folder + "/sheet.png", false))
            return false;
        std::ofstream tileset(folder + "/set.tsx");
        tileset << "<tileset name=\"set\" tilewidth=\"4\" tileheight=\"4\"><image source=\"sheet.png\"/>"
                   "<tile id=\"1\"><property name=\"p\" value=\"v\"/></tile></tileset>";
        return static_cast<bool>(tileset);
    }();
    return made;
}

// Works for either map class because both offer the same calls; the map parses the text again for
// itself.
template <class Map>
void exercise(const std::string& text, stage::Renderer* renderer) {
    Map* map = Map::createWithXML(text, stage::fuzz::scratchFolder());
    if (map == nullptr) return;
    map->getDescription();
    map->visit(renderer, stage::Mat4::IDENTITY, stage::Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    renderer->clean();
    for (stage::Node* child : map->getChildren()) {
        // decltype names the map's own layer type without calling getLayer; children of other
        // types give null and are skipped.
        auto* layer = dynamic_cast<decltype(map->getLayer(""))>(child);
        if (layer == nullptr) continue;
        const stage::Size size = layer->getLayerSize();
        // A size that is zero, negative or 512 and up counts as 1, which bounds the loops below: a
        // 600 wide layer is queried at x -1 to 1 only.
        const int w = size.width > 0 && size.width < 512 ? static_cast<int>(size.width) : 1;
        const int h = size.height > 0 && size.height < 512 ? static_cast<int>(size.height) : 1;
        // Runs one cell past each edge, so out-of-range positions are asked for too: a 3 by 2
        // layer gets 5 times 4, or 20 queries.
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= w; ++x) layer->getTileGIDAt(stage::Vec2(static_cast<float>(x), static_cast<float>(y)));
        layer->getTileAt(stage::Vec2(0, 0));
        // In a set whose first GID is 1, GID 2 is tile id 1, the one given a property in set.tsx.
        // In a layer one cell wide, x 1 is already outside.
        layer->setTileGID(2, stage::Vec2(1, 0));
        layer->removeTileAt(stage::Vec2(0, 0));
        layer->getPositionAt(stage::Vec2(1, 1));
    }
    // The second pass draws the layers as changed by the edits above.
    map->visit(renderer, stage::Mat4::IDENTITY, stage::Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    renderer->clean();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ready()) std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Reading the records first gives the layer sizes before any map is built from them.
    stage::TMXMapInfo* info = stage::TMXMapInfo::createWithXML(text, stage::fuzz::scratchFolder());
    if (info != nullptr) {
        bool small = true;
        for (stage::TMXLayerInfo* layer : info->getLayers()) {
            const uint32_t cells = layer->cellCount();
            // A GID array always holds exactly the layer's cells: its last one must be readable.
            if (layer->getTiles() != nullptr) {
                // With no cells, cells - 1 would wrap round to 4294967295.
                if (cells == 0) std::abort();
                // volatile keeps the compiler from dropping the read.
                volatile uint32_t last = layer->getTiles()[cells - 1];
                (void)last;
            }
            // One layer over the limit keeps the whole map from being built.
            small = small && cells <= kMaxBuiltCells;
        }
        // The largest 32-bit GID, with every flag bit set as well.
        for (stage::TMXTilesetInfo* tileset : info->getTilesets()) tileset->getRectForGID(0xffffffffu);
        for (stage::TMXObjectGroup* group : info->getObjectGroups()) group->getObject("o");
        if (small) {
            stage::Renderer* renderer = stage::Director::getInstance()->getRenderer();
            exercise<stage::TMXTiledMap>(text, renderer);
            exercise<stage::experimental::TMXTiledMap>(text, renderer);
        }
    }
    // Frees the autoreleased objects of this input before the next one.
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

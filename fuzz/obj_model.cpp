// OBJ models: any text gives shapes whose indices name output vertices (or an error), and
// the sprite built from it draws. The scratch folder holds a material library "m.mtl"
// naming the texture "t.png" for inputs that use them.
#include <fstream>
#include <vector>

#include "ModelFuzz.h"
#include "stage/3d/ObjLoader.h"
#include "stage/platform/Image.h"

namespace {

bool objFilesReady() {
    static const bool made = [] {
        const std::string folder = stage::fuzz::scratchFolder();
        std::vector<unsigned char> pixels(4 * 4 * 4, 255);
        stage::Image image;
        if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, false) ||
            !image.saveToFile(folder + "/t.png", false))
            return false;
        std::ofstream mtl(folder + "/m.mtl");
        mtl << "newmtl a\nKd 1 0 0\nmap_Kd t.png\nnewmtl b\nd 0.5\nmap_Kd missing.png\n";
        return static_cast<bool>(mtl);
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::modelContextReady() || !objFilesReady()) std::abort();
    const std::string path = stage::fuzz::writeModelInput(data, size, ".obj");
    stage::ObjLoader::shapes_t shapes;
    const std::string folder = std::string(stage::fuzz::scratchFolder()) + "/";
    const std::string error = stage::ObjLoader::LoadObj(shapes, path.c_str(), folder.c_str());
    const size_t vertices = shapes.positionList.size() / 3;
    if (shapes.positionList.size() % 3 != 0 || vertices > 65536 || shapes.normalList.size() > shapes.positionList.size())
        std::abort();
    for (const auto& shape : shapes.shapeList) {
        if (shape.indices.size() % 3 != 0) std::abort();
        for (unsigned short i : shape.indices)
            if (i >= vertices) std::abort();
    }
    (void)error;
    stage::fuzz::exerciseSprite(path);
    return 0;
}

// 3D sprites drawn through the renderer and read back: OBJ and bundle models appear at
// their nodes with their textures and opacity, sprites of different vertex layouts draw
// side by side, and later sprites of a model share its mesh and texture.
#include "stage/3d/Bundle3D.h"
#include "stage/3d/Mesh.h"
#include "stage/3d/MeshCache.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/Sprite3D.h"
#include "stage/3d/Sprite3DMaterialCache.h"
#include "stage/foundation/Configuration.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "ModelDrawing.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace stage::test {
namespace {

class Sprite3DTest : public ModelDrawingTest {
protected:
    // A textured OBJ square of `size` with the texture named by its material; normals
    // too, so its layout differs from the bundle square's.
    std::string objSquare(const std::string& name, int size, const std::string& texture) {
        const std::string s = std::to_string(size);
        write(name + ".mtl", "newmtl skin\nmap_Kd " + texture + "\n");
        return write(name + ".obj", "mtllib " + name + ".mtl\nv 0 0 0\nv " + s + " 0 0\nv " + s + " " + s + " 0\nv 0 " +
                                        s + " 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                                        "usemtl skin\nf 1/1/1 2/2/1 3/3/1 4/4/1\n");
    }
    std::string bundleSquare(const std::string& name, int size, const std::string& texture) {
        ModelSpec spec = squareModel(static_cast<float>(size), true, false);
        spec.texture = texture;
        return write(name, name.back() == 't' ? jsonBundle(spec) : packedBundle(spec));
    }
    // An untextured square whose vertices carry a colour (which the plain program does
    // not read) before the position: the position sits 16 bytes into each vertex.
    static ModelSpec colourFirstSquare(float size) {
        ModelSpec spec = squareModel(size, false, false);
        spec.attributes = {{1, 4}, {0, 3}};
        spec.vertices.clear();
        for (auto [x, y] : {std::pair{0.f, 0.f}, {size, 0.f}, {size, size}, {0.f, size}})
            spec.vertices.insert(spec.vertices.end(), {1, 1, 1, 1, x, y, 0});
        return spec;
    }
    static GLProgram* programOf(Sprite3D* s) { return s->getGLProgramState()->getGLProgram(); }
    static GLProgram* program(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }
};

TEST_F(Sprite3DTest, TexturedObjAndBundleModelsAppearAtTheirNodesSideBySide) {
    writeTexture("rg.png", kRed4B, kGreen4B);
    writeTexture("bg.png", kBlue4B, kGreen4B);
    Sprite3D* obj = Sprite3D::create(objSquare("square", 6, "rg.png"));
    Sprite3D* packed = Sprite3D::create(bundleSquare("square.c3b", 6, "bg.png"));
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(packed, nullptr);
    // Both under the textured program, each with its own layout (3 + 3 + 2 and 3 + 2 floats).
    EXPECT_EQ(programOf(obj), program(GLProgram::SHADER_3D_POSITION_TEXTURE));
    EXPECT_EQ(programOf(packed), program(GLProgram::SHADER_3D_POSITION_TEXTURE));
    EXPECT_EQ(obj->getMesh()->getVertexSizeInBytes(), 32);
    EXPECT_EQ(packed->getMesh()->getVertexSizeInBytes(), 20);
    obj->setPosition(Vec2(1, 1));
    packed->setPosition(Vec2(9, 9));
    Node* root = Node::create();
    root->addChild(obj);
    root->addChild(packed);
    drawOn(root);
    EXPECT_TRUE(PixelNear(upperPixel(1, 1, 6), kModelRed));
    EXPECT_TRUE(PixelNear(lowerPixel(1, 1, 6), kModelGreen));
    EXPECT_TRUE(PixelNear(upperPixel(9, 9, 6), kModelBlue));
    EXPECT_TRUE(PixelNear(lowerPixel(9, 9, 6), kModelGreen));
    EXPECT_TRUE(PixelNear(readPixel(0, 0), kModelClear));
    EXPECT_TRUE(PixelNear(readPixel(12, 4), kModelClear));
    EXPECT_TRUE(PixelNear(readPixel(4, 12), kModelClear));
    EXPECT_EQ(countNear(kModelClear, 0), 16 * 16 - 2 * 36);
}

TEST_F(Sprite3DTest, OpacityAndColourScaleTheTexture) {
    writeTexture("red.png", kRed4B, kRed4B);
    Sprite3D* sprite = Sprite3D::create(bundleSquare("red.c3t", 8, "red.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setOpacity(128);
    drawOn(sprite);
    const Pixel half = readPixel(4, 4);
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_EQ(half[1], 0);
    sprite->setOpacity(255);
    sprite->setColor(Color3B(255, 0, 255));
    drawOn(sprite);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kModelRed));
    sprite->setColor(Color3B(0, 255, 255));
    drawOn(sprite);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), Pixel{0, 0, 0, 255}));
}

TEST_F(Sprite3DTest, LaterSpritesShareTheCachedMeshAndTexture) {
    writeTexture("red.png", kRed4B, kRed4B);
    const std::string path = bundleSquare("shared.c3b", 4, "red.png");
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(writeFile(path, "no longer a model"));
    Sprite3D* second = Sprite3D::create(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getMesh(), second->getMesh());
    EXPECT_EQ(first->getTexture(), second->getTexture());
    EXPECT_NE(first->getTexture(), nullptr);
    EXPECT_NE(first->getGLProgramState(), second->getGLProgramState());
    EXPECT_EQ(MeshCache::getInstance()->getMesh(path + "#"), first->getMesh());
    EXPECT_FALSE(MeshCache::getInstance()->addMesh(path + "#", nullptr));
    EXPECT_EQ(MeshCache::getInstance()->getMesh(path + "#"), first->getMesh());

    const std::string obj = objSquare("shared", 4, "red.png");
    Sprite3D* a = Sprite3D::create(obj);
    Sprite3D* b = Sprite3D::create(obj);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->getMesh(), b->getMesh());
    EXPECT_EQ(Sprite3DMaterialCache::getInstance()->getSprite3DMaterial(obj + "#"), a->getTexture());
}

TEST_F(Sprite3DTest, ExtensionsProgramsAndBadModels) {
    writeTexture("red.png", kRed4B, kRed4B);
    objSquare("upper", 4, "red.png");
    std::string text = readFile(dir.file("upper.obj"));
    EXPECT_NE(Sprite3D::create(write("UPPER.OBJ", text)), nullptr);
    EXPECT_EQ(Sprite3D::create(write("model.fbx", text)), nullptr);
    EXPECT_EQ(Sprite3D::create("obj"), nullptr);
    // Normals for only some vertices form no mesh.
    EXPECT_EQ(Sprite3D::create(write("partial.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2 3\n")), nullptr);
    // A missing material library is an error text: no sprite.
    EXPECT_EQ(Sprite3D::create(write("nolib.obj", "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n")), nullptr);
    EXPECT_EQ(Sprite3D::create(write("broken.c3b", "C3B")), nullptr);

    // Without texture coordinates the plain program, even with a texture set.
    Sprite3D* plain = Sprite3D::create(write("plain.c3b", packedBundle(squareModel(8, false, false))),
                                       dir.file("red.png"));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->getTexture(), nullptr);
    EXPECT_EQ(programOf(plain), program(GLProgram::SHADER_3D_POSITION));
    plain->setColor(Color3B(0, 0, 255));
    drawOn(plain);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kModelBlue));

    // A skin while the mesh lacks blend attributes: textured, unskinned.
    ModelSpec spec = squareModel(4, true, false);
    addArmSkeleton(spec, 1, {moveKey(0, 0, 0, 0)}, 1);
    Sprite3D* unskinned = Sprite3D::create(write("noblend.c3b", packedBundle(spec)));
    ASSERT_NE(unskinned, nullptr);
    EXPECT_NE(unskinned->getSkin(), nullptr);
    EXPECT_EQ(programOf(unskinned), program(GLProgram::SHADER_3D_POSITION_TEXTURE));
}

// A model file that is not there: one line naming it, for either kind of model.
TEST_F(Sprite3DTest, AMissingModelFileIsNamedInTheLog) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"absent.obj", {"Sprite3D: cannot read \"absent.obj\"\n"}},
        {"absent.c3t", {"Bundle3D: cannot read \"absent.c3t\"\n", "Sprite3D: \"absent.c3t\" gives no mesh\n"}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(Sprite3D::create(c.name), nullptr) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
}

TEST_F(Sprite3DTest, MeshBuffersAreFreedAndRebuilt) {
    Mesh* mesh = Mesh::create({0, 0, 0, 8, 0, 0, 8, 8, 0}, {}, {}, {0, 1, 2});
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getIndexCount(), 3);
    EXPECT_EQ(mesh->getMeshVertexAttribCount(), 1);
    EXPECT_EQ(mesh->getMeshVertexAttribute(0).size, 3);
    EXPECT_EQ(mesh->getMeshVertexAttribute(5).size, 0);
    EXPECT_TRUE(mesh->hasVertexAttrib(0));
    EXPECT_FALSE(mesh->hasVertexAttrib(2));
    const GLuint vertices = mesh->getVertexBuffer();
    EXPECT_TRUE(glIsBuffer(vertices));
    mesh->cleanAndFreeBuffers();
    EXPECT_FALSE(glIsBuffer(vertices));
    EXPECT_EQ(mesh->getVertexBuffer(), 0u);
    EXPECT_EQ(mesh->getIndexCount(), 0);
    mesh->restore();
    EXPECT_TRUE(glIsBuffer(mesh->getVertexBuffer()));
    EXPECT_EQ(mesh->getIndexCount(), 3);
    // Texture coordinates for only some vertices form no mesh.
    EXPECT_EQ(Mesh::create({0, 0, 0, 1, 0, 0}, {}, {0, 0}, {0, 1}), nullptr);
    const std::vector<float> none, tooFew = {0, 0};
    EXPECT_EQ(Mesh::create(tooFew, none, none, std::vector<unsigned short>()), nullptr);
}

TEST_F(Sprite3DTest, BlendFunctionAndMaterialId) {
    writeTexture("red.png", kRed4B, kRed4B);
    Sprite3D* sprite = Sprite3D::create(bundleSquare("blend.c3b", 4, "red.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    EXPECT_EQ(sprite->getBlendFunc().dst, BlendFunc::ALPHA_NON_PREMULTIPLIED.dst);
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(sprite->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(sprite->getTexture(), nullptr);
}

TEST_F(Sprite3DTest, ASpriteWhoseTextureIsTakenAwayStillDrawsItsShape) {
    writeTexture("red2.png", kRed4B, kRed4B);
    Sprite3D* sprite = Sprite3D::create(bundleSquare("bare.c3b", 6, "red2.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(Vec2(2, 2));
    Node* root = Node::create();
    root->addChild(sprite);
    drawOn(root);
    ASSERT_TRUE(PixelNear(upperPixel(2, 2, 6), kModelRed));
    // Without a texture the sampler reads opaque black: the square is still drawn, and
    // nothing outside it changes.
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    drawOn(root);
    EXPECT_TRUE(PixelNear(upperPixel(2, 2, 6), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(lowerPixel(2, 2, 6), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), kModelClear));
}

// A sprite loaded again from another model draws the new one: nothing of the first
// model's buffers or vertex layout stays bound for it.
TEST_F(Sprite3DTest, ASpriteLoadedAgainDrawsItsNewModel) {
    const std::string large = write("large.c3b", packedBundle(squareModel(6, false, false)));
    const std::string other = write("small.c3b", packedBundle(colourFirstSquare(3)));
    Sprite3D* sprite = Sprite3D::create(large);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(Vec2(1, 1));
    sprite->setColor(Color3B(0, 0, 255));
    drawOn(sprite);
    ASSERT_EQ(countNear(kModelBlue), 36);
    ASSERT_TRUE(sprite->initWithFile(other));
    drawOn(sprite);
    EXPECT_EQ(countNear(kModelBlue), 9);
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kModelBlue));
    EXPECT_TRUE(PixelNear(readPixel(5, 5), kModelClear));
}

// A bundle whose picture cannot be loaded (no such file, or no picture): one line naming
// the bundle and the picture, and the model drawn in its shape, opaque black (the
// program's texture reads black), nothing around it.
TEST_F(Sprite3DTest, ABundleWhosePictureCannotBeLoadedIsDrawnBlackWithALine) {
    write("text.png", "not a picture");
    for (const char* picture : {"absent.png", "text.png"}) {
        for (const char* extension : {".c3t", ".c3b"}) {
            SCOPED_TRACE(std::string(picture) + " in " + extension);
            const std::string file = bundleSquare(std::string("unseen-") + picture + extension, 6, picture);
            MaterialData material;
            ASSERT_TRUE(Bundle3D::getInstance()->load(file) && Bundle3D::getInstance()->loadMaterialData("", &material));
            LogCapture log;
            Sprite3D* sprite = Sprite3D::create(file);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->getTexture(), nullptr);
            EXPECT_EQ(log.lines(), std::vector<std::string>{"Sprite3D: \"" + file + "\": its texture \"" +
                                                            material.textureFile + "\" cannot be loaded\n"});
            sprite->setPosition(Vec2(2, 2));
            drawOn(sprite);
            EXPECT_TRUE(PixelNear(upperPixel(2, 2, 6), Pixel{0, 0, 0, 255}));
            EXPECT_TRUE(PixelNear(lowerPixel(2, 2, 6), Pixel{0, 0, 0, 255}));
            EXPECT_EQ(countNear(Pixel{0, 0, 0, 255}, 0), 36);
            EXPECT_EQ(countNear(kModelClear, 0), 16 * 16 - 36);
        }
    }
}

// A sprite whose mesh gives its program no array (here only normals, which the plain
// program does not read) after one whose position sits 16 bytes into each vertex: the
// second draws nothing, neither the first's square through the arrays that draw left
// enabled nor, once the first model and its buffer are gone, through a pointer into
// freed memory. Drawn with vertex array objects and without, as drivers lacking them do.
TEST_F(Sprite3DTest, AMeshGivingItsProgramNoArrayDrawsNothingAfterAnother) {
    ModelSpec normals = squareModel(6, false, false);
    normals.attributes = {{3, 3}};
    const std::string first = write("offset.c3b", packedBundle(colourFirstSquare(6)));
    const std::string second = write("normals.c3b", packedBundle(normals));

    for (bool vertexArrays : {true, false}) {
        for (bool firstGone : {false, true}) {
            SCOPED_TRACE(std::string(vertexArrays ? "with" : "without") + " vertex arrays, the first model " +
                         (firstGone ? "gone" : "kept"));
            // A configuration that has not asked the driver offers no vertex array objects.
            if (!vertexArrays) Configuration::destroyInstance();
            Sprite3D* a = Sprite3D::create(first);
            ASSERT_NE(a, nullptr);
            a->retain();
            a->setPosition(Vec2(1, 1));
            a->setColor(Color3B(0, 0, 255));
            drawOn(a);
            ASSERT_TRUE(PixelNear(upperPixel(1, 1, 6), kModelBlue));
            ASSERT_EQ(countNear(kModelBlue), 36);
            if (firstGone) {
                a->release();
                a = nullptr;
                PoolManager::getInstance()->getCurrentPool()->clear();
                MeshCache::getInstance()->removeAll();
            }
            Sprite3D* b = Sprite3D::create(second);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(programOf(b), program(GLProgram::SHADER_3D_POSITION));
            b->setPosition(Vec2(9, 9));
            b->setColor(Color3B(255, 0, 0));
            drawOn(b);
            EXPECT_EQ(countNear(kModelClear, 0), 16 * 16);
            if (a != nullptr) a->release();
            MeshCache::getInstance()->removeAll();
            Configuration::getInstance()->gatherGPUInfo();
        }
    }
}

}  // namespace
}  // namespace stage::test

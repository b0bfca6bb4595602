/*
 * Turns one in-memory model description into the bytes of a packed bundle or the text of a JSON
 * one, so that a test can write the same model in either form. Builders make a square and give it
 * a one-bone skeleton; the caller may then change the description before passing it to a writer.
 * The writers do not check it: vertex data, attributes, bone names and flags have to agree
 * beforehand. Both emit the mesh first and then the skin, material and animation under the same
 * conditions. The packed writer can also report where its sections lie, for tests that need to
 * reach particular bytes.
 */
#pragma once

// Writes test models: one description turned into a packed bundle (with the offsets of
// its sections) or into the JSON form, and a few helpers to build descriptions.
#include "stage/foundation/math/Mat4.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace stage::test {

// The pose is written as it stands, without the parents' poses multiplied in, so it is relative to
// the parent bone.
struct ModelBone {
    std::string name;
    Mat4 pose;
    std::vector<ModelBone> children;
};

struct ModelKey {
    float time;
    float rotation[4];  // x, y, z, w
    float scale[3];
    float translation[3];
};

struct ModelChannelBone {
    std::string name;
    std::vector<ModelKey> keys;
};

// The vertices are interleaved floats in the order of the attributes, and the attribute sizes must
// add up to one vertex's stride. A textured, skinned square has 3 + 2 + 4 + 4 = 13 floats per
// vertex, 52 in all. Skin and animation data are ignored unless their flags are set.
struct ModelSpec {
    std::vector<std::pair<int, int>> attributes;  // slot, size
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    // Skin: skin bones with their inverse bind poses, and the bone tree (root first).
    bool hasSkin = false;
    // The position in this list is the index that the vertices' blend indices refer to, so
    // reordering it rebinds them.
    std::vector<std::pair<std::string, Mat4>> skinBones;
    ModelBone root;
    std::string texture;  // empty: no material
    bool hasAnimation = false;
    float duration = 0;
    std::vector<ModelChannelBone> animated;
};

// Where each section of a packed bundle starts and ends.
struct PackedLayout {
    // Byte offsets from the start of the bundle, with each end one past the section's last byte. A
    // section that is not written keeps 0 for both.
    size_t meshBegin = 0, meshEnd = 0, skinBegin = 0, skinEnd = 0, materialBegin = 0, materialEnd = 0,
           animationBegin = 0, animationEnd = 0;
};

// Appends values back to back without padding, numbers in the byte order of the machine that runs
// the tests.
class PackedWriter {
public:
    void u8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    // A 32-bit length and then the characters, with no terminator: "arm" takes 4 + 3 = 7 bytes.
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes += s;
    }
    void matrix(const Mat4& m) {
        for (float f : m.m) f32(f);
    }
    void raw(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    // Overwrites four bytes that are already there and does not grow the buffer, so a placeholder
    // must have been written at this offset first.
    void patch32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    std::string bytes;
};

// Writes one link per bone below `parent`, depth first, so a bone's own link comes before those of
// its children. Bones are tied together by name, which therefore has to be unique in the tree. The
// count is only added to, so the caller starts it at 0; the top bone gets no link here.
inline void packedLinks(PackedWriter& w, const ModelBone& parent, uint32_t* count) {
    for (const ModelBone& child : parent.children) {
        w.str(child.name);
        w.str(parent.name);
        w.matrix(child.pose);
        ++*count;
        packedLinks(w, child, count);
    }
}

// Writes the header and a table of sections with empty offsets, then each section's body, filling
// in its offset as the body begins. `minor` changes only the version byte; the section layouts
// stay the same for any value.
inline std::string packedBundle(const ModelSpec& spec, PackedLayout* layout = nullptr, uint8_t minor = 2) {
    PackedWriter w;
    // The length is given explicitly so that the zero byte after the letters is written too.
    w.raw("C3B\0", 4);
    w.u8(0);
    w.u8(minor);
    struct Ref {
        std::string id;
        uint32_t type;
        size_t offsetAt;
    };
    // The mesh is always listed; the others only when the description has them. The type number is
    // written to the table and also picks the branch that writes the body below, so the two places
    // must change together.
    std::vector<Ref> refs = {{"mesh", 34, 0}};
    if (spec.hasSkin) refs.push_back({"skin", 36, 0});
    if (!spec.texture.empty()) refs.push_back({"material", 16, 0});
    if (spec.hasAnimation) refs.push_back({"animation", 3, 0});
    w.u32(static_cast<uint32_t>(refs.size()));
    for (Ref& r : refs) {
        w.str(r.id);
        w.u32(r.type);
        // Remembers where the placeholder lies. For a mesh alone the header and count take 10
        // bytes, the id 8 and the type 4, so the placeholder is at 22 and the body starts at 26.
        r.offsetAt = w.bytes.size();
        w.u32(0);
    }
    PackedLayout l;
    for (const Ref& r : refs) {
        w.patch32(r.offsetAt, static_cast<uint32_t>(w.bytes.size()));
        const size_t begin = w.bytes.size();
        if (r.type == 34) {
            w.u32(static_cast<uint32_t>(spec.attributes.size()));
            for (auto [slot, size] : spec.attributes) {
                w.u32(static_cast<uint32_t>(slot));
                w.u32(static_cast<uint32_t>(size));
            }
            // Counts floats, not vertices: 52 for the textured, skinned square.
            w.u32(static_cast<uint32_t>(spec.vertices.size()));
            for (float f : spec.vertices) w.f32(f);
            w.u32(static_cast<uint32_t>(spec.indices.size()));
            for (uint16_t i : spec.indices) w.u16(i);
            l.meshBegin = begin;
            l.meshEnd = w.bytes.size();
        } else if (r.type == 36) {
            w.str("skin");
            w.matrix(Mat4::IDENTITY);
            w.u32(static_cast<uint32_t>(spec.skinBones.size()));
            for (const auto& [name, inverse] : spec.skinBones) {
                w.str(name);
                w.matrix(inverse);
            }
            // The root is written by name and pose ahead of the links, since packedLinks covers
            // only the bones below it.
            w.str(spec.root.name);
            w.matrix(spec.root.pose);
            // The number of links is known only after the recursion, so a 0 holds its place and is
            // patched afterwards.
            const size_t countAt = w.bytes.size();
            w.u32(0);
            uint32_t links = 0;
            packedLinks(w, spec.root, &links);
            w.patch32(countAt, links);
            l.skinBegin = begin;
            l.skinEnd = w.bytes.size();
        } else if (r.type == 16) {
            w.str(spec.texture);
            l.materialBegin = begin;
            l.materialEnd = w.bytes.size();
        } else {
            // Reached for the animation, the only type left. Each key carries its time and all ten
            // channel floats, so a key takes 44 bytes.
            w.str("take");
            w.f32(spec.duration);
            w.u32(static_cast<uint32_t>(spec.animated.size()));
            for (const ModelChannelBone& bone : spec.animated) {
                w.str(bone.name);
                w.u32(static_cast<uint32_t>(bone.keys.size()));
                for (const ModelKey& k : bone.keys) {
                    w.f32(k.time);
                    for (float f : k.rotation) w.f32(f);
                    for (float f : k.scale) w.f32(f);
                    for (float f : k.translation) w.f32(f);
                }
            }
            l.animationBegin = begin;
            l.animationEnd = w.bytes.size();
        }
    }
    if (layout != nullptr) *layout = l;
    return w.bytes;
}

// Nine significant digits are enough for a finite float to read back as the same value. With n = 0
// nothing is read through the pointer and the result is "[]".
inline std::string jsonNumbers(const float* f, size_t n) {
    std::ostringstream s;
    s.precision(9);
    s << "[";
    for (size_t i = 0; i < n; ++i) s << (i ? ", " : "") << f[i];
    s << "]";
    return s.str();
}

// Nests the children inside their parent's object, unlike the flat list of links in the packed
// form. A leaf gets no "children" key at all. Names are inserted unescaped, so they must not
// contain quotes or backslashes.
inline std::string jsonBone(const ModelBone& bone) {
    std::string s = "{\"id\": \"" + bone.name + "\", \"tansform\": " + jsonNumbers(bone.pose.m, 16);
    if (!bone.children.empty()) {
        s += ", \"children\": [";
        for (size_t i = 0; i < bone.children.size(); ++i) s += (i ? ", " : "") + jsonBone(bone.children[i]);
        s += "]";
    }
    return s + "}";
}

inline std::string jsonAttributeName(int slot) {
    static const char* const names[] = {"VERTEX_ATTRIB_POSITION",     "VERTEX_ATTRIB_COLOR",
                                        "VERTEX_ATTRIB_TEX_COORD",    "VERTEX_ATTRIB_NORMAL",
                                        "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX"};
    // Slots outside 0 to 5 get a name that stands for no known attribute, so a test can describe
    // such a mesh without reading past the table.
    return slot >= 0 && slot < 6 ? names[slot] : "VERTEX_ATTRIB_UNKNOWN";
}

// Each optional section starts with its own comma, which works because the mesh is always written
// first.
inline std::string jsonBundle(const ModelSpec& spec) {
    std::ostringstream s;
    s.precision(9);
    s << "{\"version\": \"1.2\", \"mesh\": [{\"attributes\": [";
    for (size_t i = 0; i < spec.attributes.size(); ++i)
        s << (i ? ", " : "") << "{\"size\": " << spec.attributes[i].second << ", \"type\": \"GL_FLOAT\", \"attribute\": \""
          << jsonAttributeName(spec.attributes[i].first) << "\"}";
    // "vertexsize" is the number of floats, as in the packed form, not the number of vertices or
    // bytes.
    s << "], \"body\": [{\"vertexsize\": " << spec.vertices.size()
      << ", \"vertices\": " << jsonNumbers(spec.vertices.data(), spec.vertices.size())
      << ", \"indexnum\": " << spec.indices.size() << ", \"indices\": [";
    for (size_t i = 0; i < spec.indices.size(); ++i) s << (i ? ", " : "") << spec.indices[i];
    s << "]}]}]";
    if (spec.hasSkin) {
        // The skin array holds two objects in a fixed order: the skin bones with their inverse
        // bind poses, then the bone tree from the root.
        s << ", \"skin\": [{\"bones\": [";
        for (size_t i = 0; i < spec.skinBones.size(); ++i)
            s << (i ? ", " : "") << "{\"node\": \"" << spec.skinBones[i].first
              << "\", \"bindshape\": " << jsonNumbers(spec.skinBones[i].second.m, 16) << "}";
        s << "]}, " << jsonBone(spec.root) << "]";
    }
    if (!spec.texture.empty()) s << ", \"material\": [{\"base\": [{\"filename\": \"" << spec.texture << "\"}]}]";
    if (spec.hasAnimation) {
        s << ", \"animation\": [{\"id\": \"take\", \"length\": " << spec.duration << ", \"bones\": [";
        for (size_t b = 0; b < spec.animated.size(); ++b) {
            const ModelChannelBone& bone = spec.animated[b];
            s << (b ? ", " : "") << "{\"boneId\": \"" << bone.name << "\", \"keyframes\": [";
            for (size_t k = 0; k < bone.keys.size(); ++k) {
                const ModelKey& key = bone.keys[k];
                s << (k ? ", " : "") << "{\"keytime\": " << key.time << ", \"rotation\": " << jsonNumbers(key.rotation, 4)
                  << ", \"scale\": " << jsonNumbers(key.scale, 3)
                  << ", \"translation\": " << jsonNumbers(key.translation, 3) << "}";
            }
            s << "]}";
        }
        s << "]}]";
    }
    s << "}";
    return s.str();
}

inline Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

inline Mat4 inverseOf(const Mat4& m) {
    return m.getInversed();
}

// A key that only moves: identity rotation and scale 1, so a bone posed by it keeps its
// orientation and size.
inline ModelKey moveKey(float time, float x, float y, float z) {
    return ModelKey{time, {0, 0, 0, 1}, {1, 1, 1}, {x, y, z}};
}

// A square of `size` units, lower left at the origin, facing the viewer, in counter-
// clockwise triangles, textured with v up. With `skinned`, every vertex follows skin bone
// 0 fully (blend weights and indices).
inline ModelSpec squareModel(float size, bool textured, bool skinned) {
    ModelSpec spec;
    // The slots are the ones jsonAttributeName names: 0 position, 2 texture coordinate, 4 blend
    // weight, 5 blend index.
    spec.attributes = {{0, 3}};
    if (textured) spec.attributes.push_back({2, 2});
    if (skinned) {
        spec.attributes.push_back({4, 4});
        spec.attributes.push_back({5, 4});
    }
    const float corners[4][4] = {{0, 0, 0, 0}, {size, 0, 1, 0}, {size, size, 1, 1}, {0, size, 0, 1}};
    for (const auto& c : corners) {
        // These inserts must follow the order in which the attributes were pushed above, or the
        // floats no longer match their slots.
        spec.vertices.insert(spec.vertices.end(), {c[0], c[1], 0});
        if (textured) spec.vertices.insert(spec.vertices.end(), {c[2], c[3]});
        // Weight 1 on the first influence and 0 on the other three, then four blend indices that
        // all name skin bone 0.
        if (skinned) spec.vertices.insert(spec.vertices.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    }
    spec.indices = {0, 1, 2, 0, 2, 3};
    return spec;
}

// A skeleton "root" (a node bone) with the skin bone "arm" below it at (ax, 0, 0), "arm"
// bound at rest, animated by `keys`.
inline void addArmSkeleton(ModelSpec& spec, float ax, std::vector<ModelKey> keys, float duration) {
    spec.hasSkin = true;
    // The inverse of the rest pose, which under an identity root makes the bone's skinning matrix
    // the identity: with ax = 2, 0 + 2 - 2 gives no move until a key says otherwise.
    spec.skinBones = {{"arm", inverseOf(translation(ax, 0, 0))}};
    // Replaces any earlier tree, as the assignments around it replace the bones and channels, so
    // additions by the caller must come after this call.
    spec.root = ModelBone{"root", Mat4::IDENTITY, {ModelBone{"arm", translation(ax, 0, 0), {}}}};
    spec.hasAnimation = true;
    // Taken as given and not derived from the keys; it may lie past the last key's time, as in a
    // take of 1.5 whose last key is at 1.
    spec.duration = duration;
    spec.animated = {ModelChannelBone{"arm", std::move(keys)}};
}

}  // namespace stage::test

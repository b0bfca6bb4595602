#pragma once

#include <GLES2/gl2.h>

#include <sys/types.h>

namespace stage {

// Six indices per quad, two triangles over its corners tl, bl, tr, br: (0, 1, 2) and
// (3, 2, 1). Index is GLushort or GLuint; past 16,384 quads 16-bit numbers wrap.
template <typename Index>
void fillQuadIndices(Index* indices, ssize_t quads) {
    for (ssize_t i = 0; i < quads; ++i) {
        const auto v = static_cast<Index>(i * 4);
        Index* out = &indices[i * 6];
        out[0] = v;
        out[1] = static_cast<Index>(v + 1);
        out[2] = static_cast<Index>(v + 2);
        out[3] = static_cast<Index>(v + 3);
        out[4] = static_cast<Index>(v + 2);
        out[5] = static_cast<Index>(v + 1);
    }
}

}  // namespace stage

#pragma once

#include <cstring>

namespace stage {

// Four floats worked on lane by lane (the compiler's vector extension). Matrix code uses
// it to run the same scalar operations, in the same order, on a whole column at once:
// the results are the same bits, and a column goes to and from memory in one move
// instead of four (a wide load right after narrow stores to the same place stalls).
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 loadFloat4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFloat4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace stage

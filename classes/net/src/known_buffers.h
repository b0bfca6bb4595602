#pragma once
// Byte ranges that scripts may hand over as a raw address and a length (the encoding
// buffers of the protobuf module, a received body during its callback). A script-given
// address is read only when it lies inside a range registered here, and never past its
// end. Main thread only.
#include <cstddef>

void kb_add(const void* p, size_t size);
void kb_remove(const void* p);
// Bytes readable from p to the end of the registered range holding it; -1 when p lies
// in no registered range.
long long kb_extent(const void* p);

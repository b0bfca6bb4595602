#pragma once
// Byte ranges that scripts may hand back as a light userdata and a length (the encoding
// buffers of the protobuf module, a received body during its callback).
//
// Scripts never see where the bytes lie. Each registered range gets a token, the light
// userdata value handed to scripts, and no other range ever gets the same token, even
// when the bytes are freed and their address is reused for a new range. A token is
// resolved only while its range is registered, so a stale token, one of an object that
// is no byte range and a made-up value all find nothing, whatever the allocator does.
// Main thread only.
#include <cstddef>

// Registers size bytes at p; returns the token that names them (never null).
void* kb_add(const void* p, size_t size);
// Forgets the range named by token; nothing for a token that names none.
void kb_remove(const void* token);
// Whether token names a registered range; if so, its bytes and their count go to *bytes
// and *size.
bool kb_find(const void* token, const void** bytes, size_t* size);

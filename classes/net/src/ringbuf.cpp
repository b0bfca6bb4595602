/*
 * Stores bytes that callers place at the write index themselves, and keeps head, tail and used in
 * step so that reads can copy out across the wrap point.
 */
#include "classes/net/src/ringbuf.h"

#include <cstdlib>
#include <cstring>

ringbuf* rb_create(int size) {
    if (size <= 0) return nullptr;
    ringbuf* rb = static_cast<ringbuf*>(std::malloc(sizeof(ringbuf) + static_cast<size_t>(size)));
    if (!rb) return nullptr;
    rb->size = size;
    rb->head = 0;
    rb->tail = 0;
    rb->used = 0;
    rb->data = reinterpret_cast<unsigned char*>(rb + 1);
    return rb;
}

void rb_destroy(ringbuf* rb) { std::free(rb); }

int rb_look(ringbuf* rb, void* dst, int n) {
    if (n < 0 || n > rb->used) return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    int first = rb->size - rb->tail;  // bytes up to the end of the storage
    if (n <= first) {
        std::memcpy(out, rb->data + rb->tail, static_cast<size_t>(n));
    } else {
        std::memcpy(out, rb->data + rb->tail, static_cast<size_t>(first));
        std::memcpy(out + first, rb->data, static_cast<size_t>(n - first));
    }
    return n;
}

int rb_read(ringbuf* rb, void* dst, int n) {
    int count = rb_look(rb, dst, n);
    rb->used -= count;
    rb->tail += count;
    // One subtraction is enough: count is at most used, which is at most size, so tail stays below
    // 2 * size here.
    if (rb->tail >= rb->size) rb->tail -= rb->size;
    return count;
}

unsigned char* rb_freehead(ringbuf* rb) { return rb->data + rb->head; }

// The larger of head and used covers both layouts: unwrapped data leaves a run up to size, wrapped
// data a run up to tail. With size 10, tail 7, used 6 and head 3, 10 - 6 gives the 4 bytes 3 to 6.
int rb_writeable_size(const ringbuf* rb) { return rb->size - (rb->head > rb->used ? rb->head : rb->used); }

int rb_write(ringbuf* rb, int n) {
    if (n < 0 || n > rb_writeable_size(rb)) return 0;
    rb->used += n;
    rb->head += n;
    if (rb->head == rb->size) rb->head = 0;
    return n;
}

int rb_freesize(const ringbuf* rb) { return rb->size - rb->used; }

int rb_datasize(const ringbuf* rb) { return rb->used; }

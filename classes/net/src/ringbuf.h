#pragma once
// A fixed-capacity byte ring into which a connection receives. The socket writes straight
// into the free run at rb_freehead (at most rb_writeable_size bytes) and commits with
// rb_write; whole packets are read out with rb_look / rb_read.

struct ringbuf {
    int size;             // capacity, fixed at creation
    int head;             // write index, 0 <= head < size
    int tail;             // read index: first unread byte
    int used;             // bytes stored
    unsigned char* data;  // size bytes, in the same block right behind the record
};

// Null when size is not positive or the block cannot be allocated.
ringbuf* rb_create(int size);
void rb_destroy(ringbuf* rb);

// Copies the first n unread bytes to dst without consuming them; returns n, or 0 (and
// copies nothing) when fewer than n bytes are stored or n is negative.
int rb_look(ringbuf* rb, void* dst, int n);
// rb_look, then consumes what it copied; returns the count (n or 0).
int rb_read(ringbuf* rb, void* dst, int n);

unsigned char* rb_freehead(ringbuf* rb);
// Length of the contiguous free run that starts at head.
int rb_writeable_size(const ringbuf* rb);
// Commits n bytes already written at rb_freehead; 0 and no change when n exceeds the run.
int rb_write(ringbuf* rb, int n);
int rb_freesize(const ringbuf* rb);
int rb_datasize(const ringbuf* rb);

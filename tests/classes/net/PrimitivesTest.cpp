// Packets, the receive ring and the pointer queue.
#include "classes/net/src/packet.h"
#include "classes/net/src/queue.h"
#include "classes/net/src/ringbuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The value passed last to ph_create fills the first four bytes, so -1 shows as FF FF FF FF. The
// length 5 follows low byte first and the body starts at offset 8, giving 8 + 5 = 13 bytes in all.
TEST(Packet, HeaderFieldsAreLittleEndian) {
    void* p = ph_create("hello", 5, -1);
    ASSERT_NE(p, nullptr);
    const unsigned char expect[] = {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(std::memcmp(p, expect, sizeof expect), 0);
    EXPECT_EQ(ph_proto(p), -1);
    EXPECT_EQ(ph_datalen(p), 5u);
    EXPECT_EQ(ph_packlen(p), 13u);
    EXPECT_EQ(std::memcmp(ph_data(p), "hello", 5), 0);
    ph_destroy(p);
}

TEST(Packet, EmptyBodyIsJustTheHeader) {
    void* p = ph_create(nullptr, 0, 1001);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ph_packlen(p), 8u);
    EXPECT_EQ(ph_data(p), static_cast<unsigned char*>(p) + 8);
    ph_destroy(p);
    // Null has to pass through ph_destroy without a crash, and a negative length has to give null
    // instead of a packet.
    ph_destroy(nullptr);
    EXPECT_EQ(ph_create("x", -1, 1), nullptr);
}

TEST(Packet, HugeLengthDoesNotWrap) {
    // Just the eight header bytes exist here, because both size functions work from the header
    // alone. The sum needs 64 bits: in 32 bits 0xFFFFFFFF + 8 would wrap to 7.
    const unsigned char header[8] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ph_datalen(header), 0xFFFFFFFFu);
    EXPECT_EQ(ph_packlen(header), 0xFFFFFFFFull + 8);
}

TEST(RingBuffer, LookReadAndWrap) {
    ringbuf* rb = rb_create(8);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb_writeable_size(rb), 8);
    // Storing takes two steps: copy the bytes to rb_freehead, then let rb_write advance head by
    // that count.
    std::memcpy(rb_freehead(rb), "abcdef", 6);
    EXPECT_EQ(rb_write(rb, 6), 6);
    char out[16] = {};
    EXPECT_EQ(rb_look(rb, out, 6), 6);  // exactly used
    EXPECT_EQ(rb_look(rb, out, 7), 0);  // used + 1
    EXPECT_EQ(rb_read(rb, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // head 6, tail 4: the run up to the end is 2 bytes; one more changes nothing.
    EXPECT_EQ(rb_writeable_size(rb), 2);
    EXPECT_EQ(rb_write(rb, 3), 0);
    std::memcpy(rb_freehead(rb), "gh", 2);
    EXPECT_EQ(rb_write(rb, 2), 2);
    // 6 + 2 reaches the storage size 8, so head goes back to 0.
    EXPECT_EQ(rb->head, 0);
    // Stored bytes now reach the end; the gap up to tail is 4.
    EXPECT_EQ(rb_writeable_size(rb), 4);
    std::memcpy(rb_freehead(rb), "ijkl", 4);
    EXPECT_EQ(rb_write(rb, 4), 4);
    // Head and tail are both 4 now, yet the ring is full. Equal offsets also occur when it is
    // empty, so they cannot tell the two states apart alone.
    EXPECT_EQ(rb_freesize(rb), 0);
    EXPECT_EQ(rb_writeable_size(rb), 0);
    EXPECT_EQ(rb_datasize(rb), 8);
    // A read that wraps copies both pieces in order.
    EXPECT_EQ(rb_read(rb, out, 8), 8);
    EXPECT_EQ(std::string(out, 8), "efghijkl");
    // The read took offsets 4 to 7, then 0 to 3, which brings tail round to 4 again.
    EXPECT_EQ(rb->tail, 4);
    rb_destroy(rb);
}

TEST(RingBuffer, ReadEndingAtStorageEndResetsTail) {
    ringbuf* rb = rb_create(4);
    std::memcpy(rb_freehead(rb), "wxyz", 4);
    rb_write(rb, 4);
    char out[4];
    EXPECT_EQ(rb_read(rb, out, 4), 4);
    EXPECT_EQ(rb->tail, 0);
    EXPECT_EQ(rb->head, 0);
    EXPECT_EQ(rb_datasize(rb), 0);
    EXPECT_EQ(rb_look(rb, out, -1), 0);
    rb_destroy(rb);
    EXPECT_EQ(rb_create(0), nullptr);
}

TEST(Queue, FifoAndEmptyBehaviour) {
    queue* q = queue_create();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(queue_front(q), nullptr);
    queue_pop_front(q);  // nothing
    EXPECT_EQ(queue_num(q), 0);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(queue_push_back(q, &a), 0);
    EXPECT_EQ(queue_push_back(q, &b), 0);
    // The queue hands back the very pointer that was pushed; a, b and c stay owned by the test.
    EXPECT_EQ(queue_front(q), &a);
    queue_pop_front(q);
    EXPECT_EQ(queue_push_back(q, &c), 0);
    EXPECT_EQ(queue_num(q), 2);
    EXPECT_EQ(queue_front(q), &b);
    queue_pop_front(q);
    EXPECT_EQ(queue_front(q), &c);
    queue_pop_front(q);
    EXPECT_EQ(queue_front(q), nullptr);
    EXPECT_EQ(queue_push_back(q, &a), 0);  // usable again after emptying
    EXPECT_EQ(queue_front(q), &a);
    queue_pop_front(q);
    queue_destroy(q);
}

/*
 * A first-in, first-out list of pointers with a count that decides whether it is empty. Only nodes
 * are freed here; the items, and any nodes left at queue_destroy, are the caller's concern.
 */
#include "classes/net/src/queue.h"

#include <cstdlib>

queue* queue_create() { return static_cast<queue*>(std::calloc(1, sizeof(queue))); }

void queue_destroy(queue* q) { std::free(q); }

int queue_num(const queue* q) { return q->num; }

int queue_push_back(queue* q, void* item) {
    queue_node* node = static_cast<queue_node*>(std::malloc(sizeof(queue_node)));
    if (!node) return -1;
    node->item = item;
    node->next = nullptr;
    if (q->num <= 0) {
        q->head_node = node;
    } else {
        q->tail_node->next = node;
    }
    q->tail_node = node;
    ++q->num;
    return 0;
}

void queue_pop_front(queue* q) {
    if (q->num <= 0) return;
    queue_node* node = q->head_node;
    q->head_node = node->next;
    // Both ends are reset with the last node, so neither points to freed memory.
    if (--q->num == 0) {
        q->head_node = nullptr;
        q->tail_node = nullptr;
    }
    std::free(node);
}

void* queue_front(const queue* q) { return q->num > 0 ? q->head_node->item : nullptr; }

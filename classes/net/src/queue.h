#pragma once
// A singly linked first-in-first-out list of pointers. The queue owns its nodes, never
// its items.

struct queue_node {
    void* item;
    queue_node* next;
};

struct queue {
    queue_node* head_node;
    queue_node* tail_node;
    int num;
};

queue* queue_create();
// Frees the record only: empty the queue first.
void queue_destroy(queue* q);
int queue_num(const queue* q);
// 0, or -1 (queue unchanged) when the node cannot be allocated.
int queue_push_back(queue* q, void* item);
// Unlinks and frees the first node (not its item); nothing when empty.
void queue_pop_front(queue* q);
// The first item, or null when empty.
void* queue_front(const queue* q);

// The object list: a doubly linked list whose nodes come from a fixed pool,
// so at most the pool's node count of items can be on it.
#pragma once

#include <cstdint>

struct FixedPool;

struct ListNode {
    ListNode* prev;
    ListNode* next;
    void* item;
};

struct ObjectList {
    ListNode* head;
    ListNode* tail;
    FixedPool* nodes;
    int32_t count;
};

using ListPredicate = bool (*)(const void* item, const void* key);

// Null when the arena cannot give the header or the pool.
ObjectList* list_create(int node_count);
// Unlinks every node, destroys the pool and frees the header.
void list_destroy(ObjectList* list);
// A cleared node from the pool, or null when every node is in use.
ListNode* list_node_alloc(ObjectList* list);
void list_node_free(ObjectList* list, ListNode* node);
// Links a node from list_node_alloc at the tail, holding item.
void list_link_tail(ObjectList* list, ListNode* node, void* item);
// The new tail node, or null when the pool is empty.
ListNode* list_append(ObjectList* list, void* item);
// Takes the node out and gives it back to the pool.
void list_unlink(ObjectList* list, ListNode* node);
ListNode* list_find_from(ListNode* node, ListPredicate predicate, const void* key);
ListNode* list_find(const ObjectList* list, ListPredicate predicate, const void* key);
void* list_find_item(const ObjectList* list, ListPredicate predicate, const void* key);

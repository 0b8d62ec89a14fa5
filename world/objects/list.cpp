/*
 * Keeps items in a doubly linked list whose nodes come from the list's own pool, made and
 * destroyed with it. The list owns its nodes but not the items: unlinking hands the node back to
 * the pool and leaves the item alone. New items go in at the tail, so a search from the head meets
 * them in the order they came.
 */
#include "world/objects/list.h"

#include "engine/memory/mem.h"
#include "engine/memory/pool.h"

ObjectList* list_create(int node_count) {
    auto* list = static_cast<ObjectList*>(mem_alloc(sizeof(ObjectList), MEM_MODE_ARENA));
    if (!list) return nullptr;
    list->head = list->tail = nullptr;
    list->count = 0;
    list->nodes = pool_create(node_count, sizeof(ListNode));
    if (!list->nodes) {
        mem_free(list);
        return nullptr;
    }
    return list;
}

void list_destroy(ObjectList* list) {
    if (!list) return;
    while (list->head) list_unlink(list, list->head);
    pool_destroy(list->nodes);
    mem_free(list);
}

ListNode* list_node_alloc(ObjectList* list) {
    auto* node = static_cast<ListNode*>(pool_alloc(list->nodes));
    if (node) *node = ListNode{};
    return node;
}

void list_node_free(ObjectList* list, ListNode* node) { pool_free(list->nodes, node); }

void list_link_tail(ObjectList* list, ListNode* node, void* item) {
    node->item = item;
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail) {
        list->tail->next = node;
    } else {
        list->head = node;
    }
    list->tail = node;
    ++list->count;
}

// Null when the pool gives no node; the list is then unchanged.
ListNode* list_append(ObjectList* list, void* item) {
    ListNode* node = list_node_alloc(list);
    if (node) list_link_tail(list, node, item);
    return node;
}

// The node must be in this list. It goes back to the pool here, so a walk that unlinks has to read
// next beforehand.
void list_unlink(ObjectList* list, ListNode* node) {
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        list->head = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        list->tail = node->prev;
    }
    --list->count;
    list_node_free(list, node);
}

// Tests the given node too, so to go on after a match, pass that node's next; a null start finds
// nothing.
ListNode* list_find_from(ListNode* node, ListPredicate predicate, const void* key) {
    for (; node; node = node->next) {
        if (predicate(node->item, key)) return node;
    }
    return nullptr;
}

ListNode* list_find(const ObjectList* list, ListPredicate predicate, const void* key) {
    return list_find_from(list->head, predicate, key);
}

void* list_find_item(const ObjectList* list, ListPredicate predicate, const void* key) {
    ListNode* node = list_find(list, predicate, key);
    return node ? node->item : nullptr;
}

#include "engine/memory/native.h"

#include <cstddef>
#include <cstdlib>

#include "engine/build/build_settings.h"

namespace {

// Each view starts with its size, so the budget is kept on free, and the
// links of the list of views held, so a free can tell a view from any
// other address; the head keeps the view aligned for any type.
struct alignas(std::max_align_t) NativeHead {
    uint64_t bytes;
    NativeHead* previous;
    NativeHead* next;
};

NativeHead* first = nullptr;
uint64_t bytes_held = 0;
int views_held = 0;

uint64_t budget() { return NATIVE_ARENA_MULTIPLE * build->arena_bytes; }

void unlink(NativeHead* head) {
    if (head->previous) head->previous->next = head->next;
    else first = head->next;
    if (head->next) head->next->previous = head->previous;
    bytes_held -= head->bytes;
    --views_held;
}

}  // namespace

void* native_alloc(uint64_t bytes) {
    if (bytes == 0 || bytes > budget() || bytes_held > budget() - bytes) return nullptr;
    void* block = std::calloc(1, sizeof(NativeHead) + static_cast<size_t>(bytes));
    if (block == nullptr) return nullptr;
    auto* head = static_cast<NativeHead*>(block);
    *head = {bytes, nullptr, first};
    if (first) first->previous = head;
    first = head;
    bytes_held += bytes;
    ++views_held;
    return head + 1;
}

void native_free(void* view) {
    if (view == nullptr) return;
    for (NativeHead* head = first; head; head = head->next) {
        if (head + 1 != view) continue;
        unlink(head);
        std::free(head);
        return;
    }
}

uint64_t native_bytes_held() { return bytes_held; }

int native_views_held() { return views_held; }

// Defaults shared by every action.
#include "engine/actions/Action.h"

#include <cstdint>
#include <new>

#include "engine/base/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ACTION_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ACTION_HEAP 1
#endif
#endif

namespace engine {

namespace {

#ifndef ENGINE_ACTION_HEAP
// Sizes in steps of 16 bytes up to 256; larger actions use the heap as they are.
constexpr size_t GRAIN = 16;
constexpr size_t SIZE_CLASSES = 16;
// Enough for the busiest frames; beyond that blocks go back to the heap.
constexpr uint32_t KEPT_PER_CLASS = 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data, so it is there for the whole life of the thread, even while thread-local objects
// with destructors are being destroyed.
struct FreeLists {
    FreeBlock* head[SIZE_CLASSES];
    uint32_t count[SIZE_CLASSES];
    bool registered;  // the drain below will empty the lists when the thread ends
    bool closed;      // the thread is ending: no more keeping
};
thread_local FreeLists tFreeLists;

struct FreeListDrain {
    bool armed = false;
    ~FreeListDrain() {
        tFreeLists.closed = true;
        for (size_t c = 0; c < SIZE_CLASSES; ++c) {
            while (FreeBlock* block = tFreeLists.head[c]) {
                tFreeLists.head[c] = block->next;
                ::operator delete(block);
            }
            tFreeLists.count[c] = 0;
        }
    }
};
thread_local FreeListDrain tFreeListDrain;

size_t sizeClass(size_t size) {
    return (size + GRAIN - 1) / GRAIN - 1;
}
#endif

}  // namespace

#ifdef ENGINE_ACTION_HEAP
// Under the address sanitizer every action comes from the heap, so that it sees each one's life.
void* Action::operator new(size_t size) {
    return ::operator new(size);
}

void Action::operator delete(void* block, size_t) noexcept {
    ::operator delete(block);
}
#else
void* Action::operator new(size_t size) {
    const size_t c = sizeClass(size);
    if (c >= SIZE_CLASSES) return ::operator new(size);
    FreeLists& lists = tFreeLists;
    if (FreeBlock* block = lists.head[c]) {
        lists.head[c] = block->next;
        --lists.count[c];
        return block;
    }
    return ::operator new((c + 1) * GRAIN);
}

void Action::operator delete(void* block, size_t size) noexcept {
    if (!block) return;
    const size_t c = sizeClass(size);
    FreeLists& lists = tFreeLists;
    if (c >= SIZE_CLASSES || lists.closed || lists.count[c] >= KEPT_PER_CLASS) {
        ::operator delete(block);
        return;
    }
    if (!lists.registered) {
        lists.registered = true;
        tFreeListDrain.armed = true;  // constructs it, so that it runs when the thread ends
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.head[c];
    lists.head[c] = free;
    ++lists.count[c];
}
#endif

Action* Action::reverse() const {
    logError("Action::reverse: this action has no reverse");
    return nullptr;
}

void Action::startWithTarget(Node* target) {
    mOriginalTarget = target;
    mTarget = target;
}

void Action::stop() {
    mTarget = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

bool Action::isDone() const {
    return true;
}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    logError("FiniteTimeAction::reverse: this action has no reverse");
    return nullptr;
}

}  // namespace engine

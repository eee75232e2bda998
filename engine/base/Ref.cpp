// Reference counting and the frame's autorelease pool.
#include "engine/base/Ref.h"

#include "engine/base/PerThread.h"

#include <algorithm>
#include <cassert>

namespace engine {

// Keeps the reference counts and the pool that puts off a release. autorelease() leaves the count
// unchanged: the pool takes over a reference the caller already holds and gives it back in
// clear().
Ref::~Ref() = default;

void Ref::retain() {
    assert(mReferenceCount > 0 && "retain of a deleted object");
    ++mReferenceCount;
}

void Ref::release() {
    assert(mReferenceCount > 0 && "release of a deleted object");
    if (--mReferenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    // One per thread, drained by that thread's frames.
    return perThread<AutoreleasePool>();
}

void AutoreleasePool::addObject(Ref* object) {
    mObjects.push_back(object);
}

void AutoreleasePool::clear() {
    // The list is swapped out first because a destructor may autorelease more objects, and growing
    // the vector would break the inner loop; the outer loop then takes the newcomers.
    while (!mObjects.empty()) {
        std::vector<Ref*> objects;
        objects.swap(mObjects);
        for (Ref* object : objects) {
            object->release();
        }
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end();
}

}  // namespace engine

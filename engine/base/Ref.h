// Intrusive reference counting for engine objects, with an autorelease pool drained at the end of
// every frame (objects handed out by create() live until then unless somebody retains them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref {
  public:
    virtual ~Ref();

    void retain();
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Hands one reference to the current autorelease pool, which releases it at the end of the
    // frame.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return mReferenceCount; }

  protected:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

  private:
    uint32_t mReferenceCount = 1;
};

// The pool of objects to release at the end of the frame. The director drains it once per frame;
// tests may drain it by hand.
class AutoreleasePool {
  public:
    static AutoreleasePool& getInstance();

    void addObject(Ref* object);
    // Releases every pooled object (once per time it was added). Objects autoreleased while
    // draining are released too.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return mObjects.size(); }

  private:
    std::vector<Ref*> mObjects;
};

}  // namespace engine

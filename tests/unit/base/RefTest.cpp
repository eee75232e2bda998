// Reference counts, the autorelease pool and the retaining vector.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"

using namespace engine;

namespace {
// Watches object lifetimes through a death counter that each Tracked destructor raises, so a test
// sees exactly when the last reference went. The counter belongs to the test and has to outlive
// the objects pointing at it. Each test creates objects, passes them through the pool, RefPtr or
// Vector, and compares reference and death counts after each step.
struct Tracked : Ref {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(Ref, AutoreleasedObjectLivesUntilThePoolIsDrainedUnlessRetained) {
    int deaths = 0;
    auto* kept = new Tracked(&deaths);
    auto* dropped = new Tracked(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // A new object starts with one reference, and autorelease hands that one to the pool. This
    // makes two for kept, so draining leaves one, while dropped falls to zero and dies.
    kept->retain();
    EXPECT_TRUE(AutoreleasePool::getInstance().contains(kept));
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(Ref, ObjectsAutoreleasedWhileDrainingAreReleasedToo) {
    int deaths = 0;
    struct Chain : Tracked {
        using Tracked::Tracked;
        // Runs while the pool is being drained and adds to it, so clear() must go on until the
        // pool is empty; a single pass over the first contents would leave next alive.
        ~Chain() override {
            if (next) next->autorelease();
        }
        Tracked* next = nullptr;
    };
    auto* first = new Chain(&deaths);
    first->next = new Tracked(&deaths);
    first->autorelease();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(AutoreleasePool::getInstance().size(), 0u);
}

TEST(RefPtr, HoldsOneReferenceAndAdoptTakesOverTheFirst) {
    int deaths = 0;
    {
        RefPtr<Tracked> a = makeRef<Tracked>(&deaths);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        RefPtr<Tracked> b = a;
        EXPECT_EQ(a->getReferenceCount(), 2u);
        // A move hands the reference over: b becomes empty and the count stays at 2.
        RefPtr<Tracked> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c->getReferenceCount(), 2u);
        c = nullptr;
        EXPECT_EQ(a->getReferenceCount(), 1u);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Vector, RetainsWhatItHoldsAndReleasesOnEraseReplaceAndClear) {
    int deaths = 0;
    RefPtr<Tracked> a = makeRef<Tracked>(&deaths);
    RefPtr<Tracked> b = makeRef<Tracked>(&deaths);
    {
        Vector<Tracked*> list;
        list.pushBack(a.get());
        list.pushBack(b.get());
        list.pushBack(a.get());
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // The copy retains its own entries: one reference from the RefPtr, two from list and two
        // from copy make 5.
        Vector<Tracked*> copy = list;
        EXPECT_EQ(a->getReferenceCount(), 5u);
        // With true, both occurrences of a are erased, so its count drops by two.
        list.eraseObject(a.get(), true);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(list.size(), 1u);
        // The copy held a, b, a; replacing b releases it, leaving b with its RefPtr and list.
        copy.replace(1, a.get());
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(copy.getIndex(b.get()), -1);
        copy.clear();
        EXPECT_EQ(a->getReferenceCount(), 1u);
    }
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
}

// Affine transforms and rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Geometry.h"

using namespace engine;

// Compares points and boxes with results worked out by hand, which fixes the order of concat:
// translate.concat(rotate) rotates a point first and then moves it.
TEST(AffineTransform, ConcatAppliesTheFirstThenThisAndInverseUndoesIt) {
    AffineTransform translate{1, 0, 0, 1, 10, 20};
    float c = std::cos(0.5f), s = std::sin(0.5f);
    AffineTransform rotate{c, s, -s, c, 0, 0};
    AffineTransform both = translate.concat(rotate);
    Vec2 p(3, 4);
    EXPECT_TRUE(both.apply(p).fuzzyEquals(translate.apply(rotate.apply(p))));
    EXPECT_TRUE(both.inverse().apply(both.apply(p)).fuzzyEquals(p));
}

TEST(Rect, ContainsItsEdgesAndTransformsToItsBoundingBox) {
    Rect r(0, 0, 10, 20);
    EXPECT_TRUE(r.containsPoint({10, 20}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    // This maps (x, y) to (-y, x), so x 0..10 and y 0..20 become x -20..0 and y 0..10.
    AffineTransform quarter{0, 1, -1, 0, 0, 0};  // 90 degrees counter-clockwise
    Rect box = quarter.apply(r);
    EXPECT_NEAR(box.origin.x, -20, 1e-5);
    EXPECT_NEAR(box.size.width, 20, 1e-5);
    EXPECT_NEAR(box.size.height, 10, 1e-5);
    // The union spans x -5..10 and y 0..105, hence 15 by 105.
    EXPECT_EQ(r.unionWithRect(Rect(-5, 5, 1, 100)), Rect(-5, 0, 15, 105));
}

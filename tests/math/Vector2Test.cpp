/*
 * Checks Vector2 arithmetic, lengths, projection helpers, tolerant equality, normalisation and
 * orthogonalisation. The expectations are exact, so they pin the implementation's rounding and its
 * behaviour on zero input.
 */
#include "math/Vector2.h"
#include "tests/math/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>

using Nimbrel::Math::Vector2;

namespace {

TEST(Vector2, ArithmeticOperators)
{
    struct Case {
        const char* name;
        Vector2 actual;
        Vector2 expected;
    };
    const Vector2 a(1, 2);
    const Vector2 b(4, 6);
    Vector2 sum = a;
    sum += b;
    Vector2 difference = a;
    difference -= b;
    Vector2 scaled = a;
    scaled *= 3.0f;
    Vector2 divided = b;
    divided /= 2.0f;
    Vector2 set(0, 0);
    set.set(7, 8);
    // inverse is the same negation as unary minus. perp is the vector minus its projection, so (1,
    // 1) against (0, 2) leaves (1, 0). reflect mirrors (1, -1) across the normal (0, 1) to give
    // (1, 1).
    const Case cases[] = {
        {"set", set, Vector2(7, 8)},
        {"+=", sum, Vector2(5, 8)},
        {"-=", difference, Vector2(-3, -4)},
        {"*= float", scaled, Vector2(3, 6)},
        {"/= float", divided, Vector2(2, 3)},
        {"+", a + b, Vector2(5, 8)},
        {"-", a - b, Vector2(-3, -4)},
        {"* float", a * 3.0f, Vector2(3, 6)},
        {"float *", 3.0f * a, Vector2(3, 6)},
        {"/ float", b / 2.0f, Vector2(2, 3)},
        {"unary -", -a, Vector2(-1, -2)},
        {"inverse", a.inverse(), Vector2(-1, -2)},
        {"lerp", Vector2::lerp(Vector2(0, 0), Vector2(2, 4), 0.5f), Vector2(1, 2)},
        {"proj", Vector2::proj(Vector2(1, 1), Vector2(0, 2)), Vector2(0, 1)},
        {"perp", Vector2::perp(Vector2(1, 1), Vector2(0, 2)), Vector2(1, 0)},
        {"reflect", Vector2::reflect(Vector2(1, -1), Vector2(0, 1)), Vector2(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.actual, c.expected);
    }
}

TEST(Vector2, LengthsAndProducts)
{
    expectSameBits(Vector2(3, 4).magnitude(), 5.0f);
    expectSameBits(Vector2(3, 4).magnitudeSq(), 25.0f);
    expectSameBits(Vector2::distanceSq(Vector2(1, 1), Vector2(4, 5)), 25.0f);
    expectSameBits(Vector2::distance(Vector2(1, 1), Vector2(4, 5)), 5.0f);
    expectSameBits(Vector2::dot(Vector2(1, 2), Vector2(3, 4)), 11.0f);
    // |(1, 1)| squared through the square root is 1.99999988, not 2.
    const float s = 1.0f / 1.99999988f;
    // proj(v, m) scales m by dot(v, m) / |m|^2, giving (1 / 1.99999988) * (1, 1), which is
    // slightly above 0.5 in each component.
    expectSameBits(Vector2::proj(Vector2(1, 0), Vector2(1, 1)), Vector2(s, s));
}

TEST(Vector2, EqualityTakesTheOtherVectorAsReference)
{
    // Only the right-hand vector sets the tolerance, so swapping these operands flips the answer.
    EXPECT_TRUE(Vector2(0.0000001f, 0) == Vector2(0, 0));
    EXPECT_FALSE(Vector2(0, 0) == Vector2(0.0000001f, 0));
    EXPECT_FALSE(Vector2(0, 0) == Vector2(0, 0.0000001f));
    EXPECT_FALSE(Vector2(0.0000001f, 0) != Vector2(0, 0));
    EXPECT_TRUE(Vector2(0, 0) != Vector2(0, 0.0000001f));
}

TEST(Vector2, NormalizeHasNoZeroGuard)
{
    Vector2 v(3, 4);
    v.normalize();
    expectSameBits(v, Vector2(0.6f, 0.8f));

    // With no zero guard, normalising (0, 0) yields NaN components, unlike Vector3, which keeps
    // zero.
    Vector2 zero(0, 0);
    zero.normalize();
    EXPECT_TRUE(std::isnan(zero.x));
    EXPECT_TRUE(std::isnan(zero.y));
}

TEST(Vector2, Orthogonalize)
{
    Vector2 a(2, 0);
    Vector2 b(1, 1);
    // b loses its projection on a, (1, 1) - (1, 0) = (0, 1), and a is left unchanged.
    Vector2::orthogonalize(a, b);
    expectSameBits(a, Vector2(2, 0));
    expectSameBits(b, Vector2(0, 1));

    Vector2 axis(1, 0);
    Vector2 parallel(2, 0);
    // A b parallel to a has nothing left after the projection and comes out NaN, where Vector3
    // leaves zero.
    Vector2::orthogonalize(axis, parallel);
    EXPECT_TRUE(std::isnan(parallel.x));
    EXPECT_TRUE(std::isnan(parallel.y));
}

} // namespace

/*
 * Pins the contracts of the uniform value variant and its helpers: the position of each
 * alternative, the names of types and widgets in both directions, and the numeric conversions. The
 * helpers are called directly with literals, so no GL context is needed and the tests share no
 * state. The conversions follow two rules: a number out of range saturates, and a value that is
 * not a scalar gives an empty optional.
 */
#include "gfx/shader/UniformValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace gfx::shader;

// The exact argument types matter, as each selects its own alternative. A type inserted in the
// middle would move the later ones; one placed before mat3 would turn its 9 into 10.
TEST(UniformValue, AlternativesKeepTheirOrder) {
    EXPECT_EQ(UniformValue(true).index(), 0u);
    EXPECT_EQ(UniformValue(std::int32_t{1}).index(), 1u);
    EXPECT_EQ(UniformValue(1.0f).index(), 2u);
    EXPECT_EQ(UniformValue(1.0).index(), 3u);
    EXPECT_EQ(UniformValue(std::uint32_t{1}).index(), 4u);
    EXPECT_EQ(UniformValue(glm::vec2()).index(), 5u);
    EXPECT_EQ(UniformValue(glm::vec3()).index(), 6u);
    EXPECT_EQ(UniformValue(glm::vec4()).index(), 7u);
    EXPECT_EQ(UniformValue(glm::mat2()).index(), 8u);
    EXPECT_EQ(UniformValue(glm::mat3()).index(), 9u);
}

TEST(UniformTypeNames, EveryEnumeratorHasItsStoredNameAndReadsBack) {
    const struct {
        UniformType type;
        const char* name;
    } cases[] = {{UniformType::any, "any"},       {UniformType::float32, "float32"}, {UniformType::int32, "int32"},
                 {UniformType::uint32, "uint32"}, {UniformType::boolean, "boolean"}, {UniformType::vec2, "vec2"},
                 {UniformType::vec3, "vec3"},     {UniformType::vec4, "vec4"},       {UniformType::mat2, "mat2"},
                 {UniformType::mat3, "mat3"},     {UniformType::texture, "texture"}};
    for (const auto& c : cases) {
        EXPECT_EQ(uniformTypeName(c.type), c.name);
        EXPECT_EQ(uniformTypeFromName(c.name), c.type) << c.name;
    }
    // The table has eleven rows for the values 0 to 10. An enumerator inserted before texture
    // changes this number, which is the sign that a row has to be added.
    EXPECT_EQ(static_cast<int>(UniformType::texture), 10);
}

// Neither case nor spaces are normalised, and a name without a match gives an empty optional. In
// the other direction, a value outside the enumeration gives an empty name.
TEST(UniformTypeNames, MatchingIsExact) {
    EXPECT_FALSE(uniformTypeFromName("Float32"));
    EXPECT_FALSE(uniformTypeFromName("float32 "));
    EXPECT_FALSE(uniformTypeFromName(""));
    EXPECT_EQ(uniformTypeName(static_cast<UniformType>(200)), "");
}

// The loop bound is tied to combo being 9, so both have to change when a widget is added. The name
// is checked for emptiness first, since an empty one could not identify a widget.
TEST(UiWidgetNames, EveryEnumeratorReadsBack) {
    for (int value = 0; value <= 9; ++value) {
        const auto widget = static_cast<UiWidget>(value);
        const auto name = uiWidgetName(widget);
        ASSERT_FALSE(name.empty()) << value;
        EXPECT_EQ(uiWidgetFromName(name), widget);
    }
    EXPECT_EQ(uiWidgetName(UiWidget::colorPicker3), "colorPicker3");
    EXPECT_EQ(static_cast<int>(UiWidget::combo), 9);
}

// The variant can hold a double, but UniformType has no entry for it, so both floating-point
// alternatives map to float32.
TEST(UniformTypeOf, DoubleIsStoredAsFloat32) {
    EXPECT_EQ(uniformTypeOf(1.0), UniformType::float32);
    EXPECT_EQ(uniformTypeOf(1.0f), UniformType::float32);
    EXPECT_EQ(uniformTypeOf(std::uint32_t{3}), UniformType::uint32);
    EXPECT_EQ(uniformTypeOf(glm::mat3()), UniformType::mat3);
}

// Fractions are cut towards zero, so -2.75 gives -2, and NaN becomes 0. Wrapping would turn 2^40
// into 0 and -7 into 4294967289, where clamping gives the nearest limit. A plain cast of 1e20 to
// int32 would be undefined behaviour.
TEST(ClampedCast, OutOfRangeNumbersClampInsteadOfWrapping) {
    constexpr auto intMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto uintMax = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(clampedCast<std::int32_t>(2.75), 2);
    EXPECT_EQ(clampedCast<std::int32_t>(-2.75), -2);
    EXPECT_EQ(clampedCast<std::int32_t>(1e20), intMax);
    EXPECT_EQ(clampedCast<std::int32_t>(-1e20), intMin);
    EXPECT_EQ(clampedCast<std::int32_t>(std::numeric_limits<double>::infinity()), intMax);
    EXPECT_EQ(clampedCast<std::int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(clampedCast<std::uint32_t>(-1.5), 0u);
    EXPECT_EQ(clampedCast<std::uint32_t>(5e9), uintMax);
    EXPECT_EQ(clampedCast<std::uint32_t>(std::int64_t{-7}), 0u);
    EXPECT_EQ(clampedCast<std::int32_t>(std::uint64_t{1} << 40), intMax);
    EXPECT_EQ(clampedCast<std::int32_t>(std::uint32_t{uintMax}), intMax);
    EXPECT_EQ(clampedCast<std::int32_t>(true), 1);
}

// Integer targets clamp here too: 4000000000 becomes 2147483647, not the negative number that
// wrapping would produce. The 0.0 case must give an optional that holds false, which is not equal
// to an empty one.
TEST(NumericAs, ReadsEveryScalarAlternativeAndRefusesVectors) {
    EXPECT_EQ(numericAs<float>(std::int32_t{3}), 3.0f);
    EXPECT_EQ(numericAs<float>(true), 1.0f);
    EXPECT_EQ(numericAs<std::int32_t>(7.9f), 7);
    EXPECT_EQ(numericAs<std::int32_t>(std::uint32_t{4000000000u}), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(numericAs<bool>(0.0), false);
    EXPECT_EQ(numericAs<float>(glm::vec2(1, 2)), std::nullopt);
    EXPECT_EQ(numericAs<std::int32_t>(glm::mat2()), std::nullopt);
}

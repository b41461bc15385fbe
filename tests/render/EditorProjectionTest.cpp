#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// The edit mode's projection, written as the editor writes it: 45 is taken as
// radians, so the vertical field of view is about 58.3 degrees.
TEST(CameraPerspectiveTest, EditorProjectionElements)
{
    glm::mat4 const p = glm::perspective(45.0f, 2.0f, 0.1f, 4096.0f);
    struct Case {
        int column;
        int row;
        float value;
    };
    Case const nonZero[] = {
        { 0, 0, 0.8962955f },
        { 1, 1, 1.7925910f },
        { 2, 2, -1.0000489f },
        { 2, 3, -1.0f },
        { 3, 2, -0.2000049f },
    };
    for (Case const& c : nonZero) {
        SCOPED_TRACE(testing::Message() << "[" << c.column << "][" << c.row << "]");
        EXPECT_FLOAT_EQ(p[c.column][c.row], c.value);
    }
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            bool const listed = (column == row && column < 3) || (column == 2 && row == 3)
                || (column == 3 && row == 2);
            if (!listed) {
                EXPECT_EQ(p[column][row], 0.0f) << "[" << column << "][" << row << "]";
            }
        }
    EXPECT_FLOAT_EQ(1.0f / p[1][1], 0.5578517f); // tangent of half the field of view
}

} // namespace

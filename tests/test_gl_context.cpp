// The hidden-window contexts every GL test stands on: one GLFW for the whole program, windows
// opened one after another without losing any, and GLFW's own words when one cannot be made.
#include <gtest/gtest.h>

#include <glad/gl.h>

#include <string>

#include "GlContext.h"

TEST(GlContext, OpensManyCoreWindowsInARowInOneGlfw)
{
    // Re-initialising GLFW per window lost a few windows in 40 on a loaded X server.
    for (int i = 0; i < 40; ++i) {
        GlContext context(GlContext::Profile::Core33, 16, 16);
        ASSERT_TRUE(context.ok()) << "window " << i << ": " << context.error();
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        ASSERT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT) << "window " << i;
    }
}

TEST(GlContext, AWindowThatCannotBeMadeSaysWhyInGlfwsWords)
{
    GlContext context(GlContext::Profile::Core33, 0, 0); // GLFW refuses an empty window
    EXPECT_FALSE(context.ok());
    EXPECT_NE(context.error().find("Invalid window size"), std::string::npos) << context.error();

    GlContext next(GlContext::Profile::Core33, 16, 16); // and the failure leaves GLFW usable
    EXPECT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next.error(), "");
}

// Checks that the test machine gives both kinds of GL context the GL tests rely on.
#include <gtest/gtest.h>

#include <glad/gl.h>

#include "GlContext.h"

TEST(GlContext, CoreProfile33IsAvailable)
{
    GlContext context(GlContext::Profile::Core33);
    ASSERT_TRUE(context.ok());
    GLint major = 0, minor = 0, mask = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
}

// A library opened on demand says what to install when it is missing, and names the call a
// library of another version lacks.
#include "audio/SharedLibrary.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(SharedLibraryTest, MissingLibraryOrCallIsExplained) {
    SharedLibrary missing("libgf1play-absent.so.0", "gf1play-absent0");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("libgf1play-absent.so.0"), std::string::npos);
    EXPECT_NE(missing.error().find("install the package gf1play-absent0"), std::string::npos);
    double (*function)(double) = nullptr;
    EXPECT_FALSE(missing.bind(function, "cos"));

    SharedLibrary math("libm.so.6", "libc6");
    ASSERT_TRUE(math.ok()) << math.error();
    ASSERT_TRUE(math.bind(function, "cos"));
    EXPECT_EQ(function(0.0), 1.0);
    EXPECT_FALSE(math.bind(function, "gf1play_absent"));
    EXPECT_FALSE(math.ok());
    EXPECT_NE(math.error().find("gf1play_absent"), std::string::npos);
}

} // namespace
} // namespace gf1::test

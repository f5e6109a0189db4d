// File names as the terminal shows them: a name that holds control characters cannot move the
// cursor, recolour the screen or retitle the window; other text, UTF-8 included, is left as is.
#include "player/ShownName.h"
#include "player/ErrorReport.h"

#include <gtest/gtest.h>

namespace gf1 {
namespace {

TEST(ShownName, ControlCharactersAreWrittenOut) {
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"tune.mod", "tune.mod"},
        {"\x1b[2J\x1b]0;owned\x07.mod", "\\x1b[2J\\x1b]0;owned\\x07.mod"},
        {"a\nb\tc\rd.mod", "a\\nb\\tc\\rd.mod"},
        {"del\x7f.mod", "del\\x7f.mod"},
        {"c1\xc2\x9b"
         "31m.mod",
         "c1\\u009b31m.mod"}, // CSI as a UTF-8 C1 control
        {"d\xc3\xa9j\xc3\xa0 \xe2\x99\xaa.mod", "d\xc3\xa9j\xc3\xa0 \xe2\x99\xaa.mod"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownName(c.name), c.shown) << c.shown;

    testing::internal::CaptureStderr();
    printCause("\x1b[31mred.mod", "no such file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gf1play: \\x1b[31mred.mod: no such file\n");
}

} // namespace
} // namespace gf1

// The status lines within the window: cut to its width, the song's time kept longest, and drawn
// in place so that a line never wraps and repeats down the screen.
#include "player/StatusLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gf1 {
namespace {

class NarrowConsole : public Console {
public:
    explicit NarrowConsole(int columns) : columns_(columns) {}
    bool keyWaiting() override { return false; }
    int readKey() override { return -1; }
    void write(std::string_view text) override { writes.emplace_back(text); }
    int columns() override { return columns_; }
    std::vector<std::string> writes;

private:
    int columns_;
};

TEST(StatusLines, CutAndFitKeepTheTimeLongest) {
    EXPECT_EQ(StatusLines::cut("MVOL: 255 SP: 000/003", 0), "MVOL: 255 SP: 000/003");
    EXPECT_EQ(StatusLines::cut("MVOL: 255 SP: 000/003", 9), "MVOL: 255");
    EXPECT_EQ(StatusLines::cut("d\xC3\xA9j\xC3\xA0 vu", 4),
              "d\xC3\xA9j\xC3\xA0"); // UTF-8: 4 characters
    struct Case {
        int width;
        const char* line;
    } cases[] = {
        {0, "2/5  song.mod: Title  00:12 / 03:04"},
        {60, "2/5  song.mod: Title  00:12 / 03:04"},
        {24, "2/5  song  00:12 / 03:04"},
        {16, "2  00:12 / 03:04"},
        {10, "  00:12 / "},
    };
    const DetailText detail{"2/5  song.mod: Title", "  00:12 / 03:04"};
    for (const Case& c : cases)
        EXPECT_EQ(StatusLines::fit(detail, c.width), c.line) << c.width;
}

TEST(StatusLines, LinesStayOneShortOfTheWidthAndGoBackToTheirStart) {
    NarrowConsole wide(80), narrow(12);
    StatusLines(wide).showStatus("MVOL: 255 SP: 000/003");
    EXPECT_EQ(wide.writes, (std::vector<std::string>{"MVOL: 255 SP: 000/003\r"})); // as it was
    int second = 0;
    StatusLines lines(narrow, [&] {
        return DetailText{"steady.mod", "  00:0" + std::to_string(second) + " / 01:59"};
    });
    lines.showStatus("MVOL: 255 SP: 000/003");
    lines.refresh();
    lines.refresh(); // unchanged: not drawn again
    second = 2;
    lines.redraw("MVOL: 254 SP: 000/003");
    EXPECT_EQ(narrow.writes, (std::vector<std::string>{
                                 "MVOL: 255 S\033[K\r", "\n\r  00:00 / 0\033[K\033[A\r", "\r\033[J",
                                 "MVOL: 254 S\033[K\r", "\n\r  00:02 / 0\033[K\033[A\r"}));

    NarrowConsole help(21);
    StatusLines(help).showKeys("keys: + - master volume, left right song position");
    EXPECT_EQ(help.writes, (std::vector<std::string>{
                               "\r\033[Jkeys: + - master\nvolume, left right\nsong position\n\n"}));
}

} // namespace
} // namespace gf1

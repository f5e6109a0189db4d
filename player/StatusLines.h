// The status line and the line below it, kept within the window: each is cut to the screen's
// width (the end of the song's line, its time, kept longest), drawn again in place when it
// changes, and both afresh when the window changes.
#pragma once

#include "platform/Console.h"

#include <string>

namespace gf1 {

// The line below the status: what plays (list place, file, title) and how far it has played.
struct DetailText {
    std::string head; // cut first when the window is narrow
    std::string tail;
    bool operator==(const DetailText&) const = default;
};

class StatusLines {
public:
    explicit StatusLines(Console& console) : console_(console) {}

    // The status line, where the cursor rests at the start of it.
    void showStatus(const std::string& text);
    // The line below it; the cursor comes back to the start of the status line.
    void showDetail(const DetailText& detail);
    // Both lines over whatever the screen holds there now (after a resize, or back in front).
    void redraw(const std::string& status, const DetailText& detail);
    // Text of many words, broken into lines of the window's width.
    void showWrapped(const std::string& text);

    const DetailText& shownDetail() const { return detail_; }
    // The line below was written over: the next showDetail draws it whatever it holds.
    void forgetDetail() {
        detail_ = {};
        detailShown_ = false;
    }

    // `text` cut to `width` characters (UTF-8 sequences count as one); all of it for width 0.
    static std::string cut(const std::string& text, int width);
    // head + tail within `width`, the head cut first.
    static std::string fit(const DetailText& detail, int width);

private:
    // Characters a line may take: one short of the width, so that no line ever wraps.
    int room();

    Console& console_;
    DetailText detail_;
    bool detailShown_ = false;
};

} // namespace gf1

// The status line and the line below it, kept within the window: each is cut to the screen's
// width (the end of the song's line, its time, kept longest), drawn again in place when it
// changes, and both afresh when the window changes.
#pragma once

#include "platform/Console.h"
#include "player/StatusDisplay.h"

#include <functional>
#include <string>

namespace gf1 {

// The line below the status: what plays (list place, file, title) and how far it has played.
struct DetailText {
    std::string head; // cut first when the window is narrow
    std::string tail;
    bool operator==(const DetailText&) const = default;
};

class StatusLines : public StatusDisplay {
public:
    // `detail` gives the line below the status, asked on every pass; none: no such line.
    explicit StatusLines(Console& console, std::function<DetailText()> detail = {})
        : console_(console), detailOf_(std::move(detail)) {}

    void showStatus(const char* text) override;
    void refresh() override;
    void redraw(const char* status) override;
    void showKeys(const char* keys) override;

    // The line below the status; the cursor comes back to the start of the status line.
    void showDetail(const DetailText& detail);

    // `text` cut to `width` characters (UTF-8 sequences count as one); all of it for width 0.
    static std::string cut(const std::string& text, int width);
    // head + tail within `width`, the head cut first.
    static std::string fit(const DetailText& detail, int width);

private:
    // Characters a line may take: one short of the width, so that no line ever wraps.
    int room();

    Console& console_;
    std::function<DetailText()> detailOf_;
    DetailText detail_;
    bool detailShown_ = false;
};

} // namespace gf1

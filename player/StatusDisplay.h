// Where the key loop shows its status: by default the status line alone, written as it is; a
// terminal of the hosted program gives a display that fits it (StatusLines).
#pragma once

namespace gf1 {

class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;
    // The status line changed; the cursor rests at its start.
    virtual void showStatus(const char* text) = 0;
    // Each pass of the loop: whatever else the display keeps up to date.
    virtual void refresh() = 0;
    // Everything afresh over what the screen holds there now (after a resize, back in front).
    virtual void redraw(const char* status) = 0;
    // The keys, above the status lines, which follow them afresh.
    virtual void showKeys(const char* keys) = 0;
};

} // namespace gf1

// The console: a key test that doesn't wait, a key read without echo, unbuffered output.
#pragma once

#include <string_view>

namespace gf1 {

class Console {
public:
    virtual ~Console() = default;
    virtual bool keyWaiting() = 0;
    // One key code; an arrow key gives its prefix code first, then its scan code.
    virtual int readKey() = 0;
    // Straight to the terminal, bypassing buffered standard output.
    virtual void write(std::string_view text) = 0;

    // The width of the screen in characters; 0 where it is not known (lines are then not cut).
    virtual int columns() { return 0; }
    // False while the program runs in the background of its terminal: it then reads no key and
    // writes nothing there until it is in front again.
    virtual bool inFront() { return true; }
    // Counts the times the screen needs the status drawn afresh: the window changed its size, or
    // the program came to the front again.
    virtual unsigned redraws() { return 0; }
};

} // namespace gf1

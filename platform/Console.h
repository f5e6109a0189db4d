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
};

} // namespace gf1

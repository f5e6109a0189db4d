// The console of a POSIX terminal: raw mode without echo while it lives, keys through a
// KeyDecoder, output straight to the terminal. With standard input not a terminal (a pipe, a
// file) keys are read from it as they come, without touching any terminal mode. Ctrl-Z gives the
// terminal back as it was before the program stops; going on (fg) takes raw mode again. Started
// in the background (or sent there with bg), it leaves the terminal alone, reading and writing
// nothing there, until it is in front.
#pragma once

#include "platform/Console.h"
#include "platform/KeyDecoder.h"

#include <termios.h>

namespace gf1 {

class TerminalConsole : public Console {
public:
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    bool keyWaiting() override;
    int readKey() override;
    void write(std::string_view text) override;
    int columns() override;
    bool inFront() override;
    unsigned redraws() override;

    // Puts the terminal back as it was; the destructor does it too.
    void restore();
    bool inputEnded() const { return inputEnded_; }
    // Output goes to a terminal (standard output or the controlling one).
    bool writesToTerminal() const;
    // How often the process has gone on after a stop (Ctrl-Z, then fg or bg) in its life.
    static unsigned resumes();

private:
    void pump();
    // Takes raw mode once the program is in front, if it has not yet.
    void takeRawInFront();

    KeyDecoder decoder_;
    struct termios saved_ {};
    bool keysFromTerminal_ = false; // standard input is a terminal whose modes were read
    bool inputEnded_ = false;
    int outFd_ = 1;
    bool ownsOut_ = false;
    bool wasInFront_ = true;
    unsigned fronts_ = 0; // arrivals in front after a time in the background
    int columns_ = 0;
    unsigned columnsAt_ = ~0u; // the window change columns_ was read at
};

} // namespace gf1

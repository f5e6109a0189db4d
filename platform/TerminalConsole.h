// The console of a POSIX terminal: raw mode without echo while it lives, keys through a
// KeyDecoder, output straight to the terminal. With standard input not a terminal (a pipe, a
// file) keys are read from it as they come, without touching any terminal mode. Ctrl-Z gives the
// terminal back as it was before the program stops; going on (fg) takes raw mode again.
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

    // Puts the terminal back as it was; the destructor does it too.
    void restore();
    bool inputEnded() const { return inputEnded_; }
    // Output goes to a terminal (standard output or the controlling one).
    bool writesToTerminal() const;
    // How often the process has gone on after a stop (Ctrl-Z, then fg or bg) in its life.
    static unsigned resumes();

private:
    void pump();

    KeyDecoder decoder_;
    struct termios saved_ {};
    bool raw_ = false;
    bool inputEnded_ = false;
    int outFd_ = 1;
    bool ownsOut_ = false;
};

} // namespace gf1

/*
 * Reads one answer from standard input and keeps the terminal recoverable if the command is
 * interrupted meanwhile. readAnswer() saves the terminal settings, then raises a shared flag;
 * abandonActivePrompt() restores those settings only if it finds the flag raised. The settings
 * must be saved before the flag goes up, or an interrupt would restore empty ones.
 */
#include "TerminalPrompt.h"

#include <atomic>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace vellora::cli {

namespace {
std::atomic<bool> promptIsActive{false};
termios terminalBeforePrompt{};
} // namespace

std::string readAnswer(const std::string& prompt, bool secret)
{
    const bool fromTerminal = ::isatty(STDIN_FILENO) == 1;
    if (fromTerminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &terminalBeforePrompt);
        if (secret) {
            termios silent = terminalBeforePrompt;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        }
        promptIsActive = true;
    }
    std::string answer;
    std::getline(std::cin, answer);
    if (fromTerminal) {
        promptIsActive = false;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforePrompt);
        // With echo off the user's Enter does not show, so the line is ended here.
        if (secret)
            std::cerr << '\n';
    }
    // getline() removes just the line feed, so "yes" from input with CRLF line ends would
    // otherwise arrive with a carriage return and match nothing.
    if (answer.ends_with('\r'))
        answer.pop_back();
    return answer;
}

bool abandonActivePrompt()
{
    // The exchange tests and clears the flag in one step, so of two simultaneous calls just one
    // restores the terminal.
    if (!promptIsActive.exchange(false))
        return false;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforePrompt);
    static constexpr char newline = '\n';
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, &newline, 1);
    return true;
}

} // namespace vellora::cli

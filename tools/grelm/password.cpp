// Password entry on a terminal (echo off, restored even when a signal ends the program) or from
// standard input.
#include "tools/grelm/password.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "grelmcore/grelmcore.h"
#include "tools/grelm/args.h"
#include "tools/grelm/diagnostics.h"

namespace grelm::cli {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

termios g_saved_terminal{};

// Puts echo back before the signal takes its usual course.
extern "C" void restore_terminal_and_reraise(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_terminal);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Echo is off while an object lives.
class EchoOff {
 public:
  EchoOff() {
    saved_ = tcgetattr(STDIN_FILENO, &g_saved_terminal) == 0;
    if (!saved_) return;
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
    termios quiet = g_saved_terminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ok_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (!saved_) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_terminal);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool ok() const { return ok_; }

 private:
  bool saved_ = false;
  bool ok_ = false;
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

// One line of standard input without its newline; nothing at the end of the input.
std::optional<std::string> read_line() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

std::optional<std::string> prompt(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
  const EchoOff echo_off;
  if (!echo_off.ok()) {
    print_error("cannot turn off echo on the terminal: %s", errno_text("unknown error"));
    return std::nullopt;
  }
  auto line = read_line();
  if (!line) print_error("no password entered");
  return line;
}

}  // namespace

std::optional<std::string> read_password(PasswordUse use) {
  if (!isatty(STDIN_FILENO)) {
    auto line = read_line();
    if (!line) print_error("no password on standard input");
    return line;
  }
  auto first = prompt("Password: ");
  if (!first || use == PasswordUse::Existing) return first;
  const auto second = prompt("Repeat the password: ");
  if (!second) return std::nullopt;
  if (*first != *second) {
    print_error("the passwords do not match");
    return std::nullopt;
  }
  return first;
}

bool read_new_password(const Args& args, std::optional<std::string>& password) {
  if (!args.has("password")) return true;
  password = read_password(PasswordUse::NewImage);
  if (!password) return false;
  if (password->empty()) {
    print_error("the password is empty; leave out --password for an image without one");
    return false;
  }
  return true;
}

bool unlock_image(const char* path, bool password_given) {
  std::int32_t is_protected = 0;
  if (gm_valid_image(path, &is_protected) == 0) {
    print_not_image(path);
    return false;
  }
  if (is_protected == 0) return true;
  if (!password_given) {
    print_error("%s is protected by a password; give --password to enter it", path);
    return false;
  }
  const auto password = read_password(PasswordUse::Existing);
  if (!password) return false;
  if (gm_chkpwd(path, password->c_str()) == 0) {
    print_error("wrong password for %s", path);
    return false;
  }
  return true;
}

}  // namespace grelm::cli

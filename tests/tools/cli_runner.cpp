// Child process plumbing: standard input and output through temporary files, stderr through a
// file or a pseudo-terminal.
#include "tests/tools/cli_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "facts/read_fully.h"
#include "facts/unique_fd.h"

namespace grelm::cli_test {
namespace {

// An unlinked temporary file, open for reading and writing.
class ScratchFile {
 public:
  ScratchFile() {
    char name[] = "/tmp/grelm-cli-XXXXXX";
    fd_.reset(mkostemp(name, O_CLOEXEC));
    if (!fd_.valid()) throw std::runtime_error("mkstemp failed");
    unlink(name);
  }

  int fd() const { return fd_.get(); }

  void write_all(const std::string& text) const {
    if (pwrite(fd_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot write a scratch file");
    }
  }
  std::string read_all() const {
    std::string text;
    std::uint8_t buffer[4096];
    for (;;) {
      const ReadResult read = pread_fully(fd_.get(), text.size(), buffer);
      text.append(reinterpret_cast<const char*>(buffer), read.count);
      if (!read.filled()) return text;
    }
  }

 private:
  UniqueFd fd_;
};

// The master side of a pseudo-terminal whose slave the child takes as stderr.
class Terminal {
 public:
  Terminal() {
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY));
    if (!master_.valid() || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    fcntl(master_.get(), F_SETFD, FD_CLOEXEC);
    slave_name_ = ptsname(master_.get());
  }

  const std::string& slave_name() const { return slave_name_; }

  // Reads what is there, waiting up to `timeout_ms` for the first bytes.
  void drain(int timeout_ms) {
    pollfd ready{master_.get(), POLLIN, 0};
    while (poll(&ready, 1, timeout_ms) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(master_.get(), buffer, sizeof(buffer));
      if (n <= 0) return;
      text_.append(buffer, static_cast<std::size_t>(n));
      timeout_ms = 0;
    }
  }
  const std::string& text() const { return text_; }

 private:
  UniqueFd master_;
  std::string slave_name_;
  std::string text_;
};

// Takes the two capabilities that let root read any file out of the child's bounding and
// inheritable sets, so the program it runs keeps to the permission bits. Without them (any
// other user) there is nothing to take.
void give_up_file_access_override() {
  constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, sets) == 0) {
    sets[0].inheritable &= ~kOverrides;
    syscall(SYS_capset, &header, sets);
  }
}

// Runs in the forked child, which only calls async-signal-safe functions.
[[noreturn]] void exec_child(char* const* argv, const RunOptions& options, int in, int out, int err,
                             const char* terminal) {
  if (terminal != nullptr) err = open(terminal, O_RDWR | O_NOCTTY);
  if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
  if (options.permission_bits_hold) give_up_file_access_override();
  if (options.file_size_limit) {
    // Past the limit a write fails with EFBIG instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

RunOptions with_input(std::string text) {
  RunOptions options;
  options.input = std::move(text);
  return options;
}

RunOptions with_file_size_limit(rlim_t bytes) {
  RunOptions options;
  options.file_size_limit = bytes;
  return options;
}

RunOptions with_stderr_on_terminal() {
  RunOptions options;
  options.stderr_on_terminal = true;
  return options;
}

RunOptions in_folder(std::string cwd) {
  RunOptions options;
  options.cwd = std::move(cwd);
  return options;
}

RunOptions with_permission_bits_holding() {
  RunOptions options;
  options.permission_bits_hold = true;
  return options;
}

RunResult run_grelm(const std::vector<std::string>& args, const RunOptions& options) {
  return run_program(GRELM_BINARY, args, options);
}

RunResult run_program(std::string binary, const std::vector<std::string>& args,
                      const RunOptions& options) {
  const ScratchFile in;
  const ScratchFile out;
  const ScratchFile err;
  in.write_all(options.input);
  std::optional<Terminal> terminal;
  if (options.stderr_on_terminal) terminal.emplace();

  std::vector<std::string> words(args);
  std::vector<char*> argv{binary.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    exec_child(argv.data(), options, in.fd(), out.fd(), err.fd(),
               terminal ? terminal->slave_name().c_str() : nullptr);
  }

  // A terminal is read while the child runs, so that a full terminal buffer cannot stall it.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, terminal ? WNOHANG : 0);
    if (done == child) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (terminal) terminal->drain(20);
  }
  RunResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = out.read_all();
  if (terminal) {
    terminal->drain(0);
    result.err = terminal->text();
  } else {
    result.err = err.read_all();
  }
  return result;
}

}  // namespace grelm::cli_test

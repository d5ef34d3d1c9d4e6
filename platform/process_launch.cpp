// fork and exec with everything prepared beforehand, so the child only calls what is safe
// between fork and exec in a threaded process.
#include "platform/process_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "facts/unique_fd.h"

extern char** environ;

namespace grelm::platform {
namespace {

// argv for exec: the strings stay owned by the caller.
std::vector<char*> argument_vector(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

bool is_executable_file(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A name without a slash is looked up in PATH, as a shell would.
std::optional<std::filesystem::path> find_program(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return is_executable_file(program) ? std::optional<std::filesystem::path>(program)
                                       : std::nullopt;
  }
  const char* search = std::getenv("PATH");
  std::string_view folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (!folder.empty() && is_executable_file(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return status;
}

}  // namespace

bool run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  const std::optional<std::filesystem::path> found = find_program(program.string());
  if (!found) {
    return false;
  }
  const std::string path = found->string();
  std::vector<char*> argv = argument_vector(path, arguments);
  pid_t child = 0;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  const int status = wait_for(child);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool start_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& output) {
  const std::optional<std::filesystem::path> found = find_program(program);
  if (!found) {
    return false;
  }
  UniqueFd output_file;
  UniqueFd no_input;
  if (!output.empty()) {
    output_file = UniqueFd(::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    no_input = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!output_file.valid() || !no_input.valid()) {
      return false;
    }
  }
  const std::string path = found->string();
  std::vector<char*> argv = argument_vector(program, arguments);
  // The grandchild writes its exec error here; a successful exec closes the pipe unwritten.
  int exec_pipe[2];
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    return false;
  }
  UniqueFd exec_error_reader(exec_pipe[0]);
  UniqueFd exec_error_writer(exec_pipe[1]);
  const pid_t child = ::fork();
  if (child < 0) {
    return false;
  }
  if (child == 0) {
    // The middle child exits at once, so the program becomes no one's child to collect.
    const pid_t program_child = ::fork();
    if (program_child == 0) {
      ::setsid();
      // dup2 clears close-on-exec on the copies, so only these three reach the program.
      const bool redirected =
          !output_file.valid() || (::dup2(no_input.get(), STDIN_FILENO) >= 0 &&
                                   ::dup2(output_file.get(), STDOUT_FILENO) >= 0 &&
                                   ::dup2(output_file.get(), STDERR_FILENO) >= 0);
      if (redirected) {
        ::execve(path.c_str(), argv.data(), environ);
      }
      const int error = errno;
      [[maybe_unused]] const ssize_t written =
          ::write(exec_error_writer.get(), &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(program_child > 0 ? 0 : 1);
  }
  exec_error_writer.reset();
  const int status = wait_for(child);
  int exec_error = 0;
  ssize_t count;
  do {
    count = ::read(exec_error_reader.get(), &exec_error, sizeof exec_error);
  } while (count < 0 && errno == EINTR);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && count == 0;
}

}  // namespace grelm::platform

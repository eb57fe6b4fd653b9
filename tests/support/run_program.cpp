#include "support/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/files.h"

extern char** environ;

namespace kadrune::testing {

namespace {

// A program run by a test never keeps anything in the user's own state
// folder: unless the test gives one of its own, XDG_STATE_HOME is a folder
// of the test program's, removed when it ends.
const std::filesystem::path& test_state_folder() {
  static const TempFolder folder;
  return folder.path();
}

}  // namespace

ProgramRun run_program(const std::string& program, const ProgramSetup& setup) {
  // Standard input and output go through files, so a chatty program can
  // never block on a full pipe.
  TempFolder io;
  const std::filesystem::path in = io.path() / "in", out = io.path() / "out",
                              err = io.path() / "err";
  write_file(in, setup.input);

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (setup.settings.count(name) == 0 && name != "XDG_STATE_HOME") environment.push_back(entry);
  }
  if (setup.settings.count("XDG_STATE_HOME") == 0) {
    environment.push_back("XDG_STATE_HOME=" + test_state_folder().string());
  }
  for (const auto& [name, value] : setup.settings) {
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    int fd_in = ::open((setup.input_file.empty() ? in : setup.input_file).c_str(), O_RDONLY);
    int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0 || ::dup2(fd_in, 0) < 0 || ::dup2(fd_out, 1) < 0 ||
        ::dup2(fd_err, 2) < 0) {
      ::_exit(126);
    }
    if (!setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  ProgramRun run;
  run.peak_memory_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

}  // namespace kadrune::testing

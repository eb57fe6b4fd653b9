// Runs a real program of the project with given arguments, standard input
// and settings, and collects what it printed and its exit code.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kadrune::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
  long peak_memory_kib = 0;  // the program's largest resident size
};

struct ProgramSetup {
  std::vector<std::string> arguments = {};
  std::string input = {};
  std::filesystem::path input_file = {};  // standard input from this file instead
  std::filesystem::path folder = {};      // the working folder; empty: the test's own
  // Settings to set (a value) or to remove (no value) in the environment.
  std::map<std::string, std::optional<std::string>> settings = {};
};

ProgramRun run_program(const std::string& program, const ProgramSetup& setup);

}  // namespace kadrune::testing

// Scratch folders and whole-file helpers for the kadrune-pack tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace kadrune::pack_test {

using kadrune::testing::names_in;
using kadrune::testing::read_file;
using kadrune::testing::write_file;

// A test with a fresh folder of its own, removed with everything in it when
// the test ends.
class ScratchFolder : public ::testing::Test {
 protected:
  const std::filesystem::path& root() const { return folder_.path(); }

 private:
  kadrune::testing::TempFolder folder_;
};

// Every 7-bit byte, over several lines with both kinds of line end and a
// byte 26: text that a data file carries without loss.
inline std::string all_seven_bit_bytes() {
  std::string text;
  for (int b = 0; b < 128; ++b) {
    text += static_cast<char>(b);
    if (b % 40 == 39) text += "\r\n";
  }
  text += "\x1a\nlast line without an end";
  return text;
}

}  // namespace kadrune::pack_test

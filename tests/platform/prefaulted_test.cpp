/*
 * Checks that a Prefaulted object is reached through -> and *, ends with its holder, and lets its
 * constructor's exception out.
 */
#include "platform/prefaulted.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace kadrune {
namespace {

struct Large {
  explicit Large(int& ended_count, bool fail = false) : ended(ended_count) {
    if (fail) throw std::runtime_error("cannot be made");
  }
  ~Large() { ++ended; }
  // Refers to the test's counter, which outlives the object.
  int& ended;
  std::array<char, 300000> bytes{};
};

TEST(Prefaulted, HoldsTheObjectUntilItGoesAndPassesOnAFailedConstruction) {
  int ended = 0;
  {
    Prefaulted<Large> large(ended);
    EXPECT_EQ(large->bytes.back(), 0);  // value-initialised, as on the stack
    large->bytes.back() = 'x';
    EXPECT_EQ((*large).bytes.back(), 'x');
  }
  EXPECT_EQ(ended, 1);
  EXPECT_THROW(Prefaulted<Large>(ended, true), std::runtime_error);
  // Still 1: a constructor that throws leaves no object for ~Large to end.
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace kadrune

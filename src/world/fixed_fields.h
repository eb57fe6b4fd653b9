// The mark of what a table's records hold in the fields that a move leaves
// alone: the names, the items' descriptions, the persons' timetables. The
// loader, a new description and a restore that changes any of them renew
// it; a copy of the table carries it along. Marks are never given out twice in a process, so two
// tables with the same mark hold the same in those fields, and whatever
// looks for what a move changed need read only the fields a move can change
// (where things are, their status, the flags' values) while the mark stands.
#pragma once

#include <atomic>
#include <cstdint>

namespace kadrune {

class FixedFieldsMark {
 public:
  FixedFieldsMark() : value_(next()) {}
  // Whatever writes a fixed field of a record calls this.
  void renew() { value_ = next(); }
  bool operator==(const FixedFieldsMark&) const = default;

 private:
  static std::uint64_t next() {
    static std::atomic<std::uint64_t> given{0};
    return given.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::uint64_t value_;
};

}  // namespace kadrune

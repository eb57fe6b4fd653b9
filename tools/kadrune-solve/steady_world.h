// The world's folder as the solver's engines read it. The files were read
// into memory once, and nothing changes them while the solver runs: each
// has a stamp that never changes, and is read where it lies. With the
// stamps an engine keeps the lines of the room left last and takes them
// back when a turn (or a restore) returns there, rather than reading and
// working out the room's file again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data_directory.h"
#include "world_folder.h"

namespace kadrune::solve {

class SteadyWorld : public DataDirectory {
 public:
  explicit SteadyWorld(tools::WorldFolder& world) : world_(world) {}

  bool exists(std::string_view name) override { return world_.find(name) != nullptr; }
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::optional<FileStamp> stamp_of(std::string_view name) override;
  std::string describe() const override { return world_.describe(); }
  std::optional<std::string> kind_of_entry(std::string_view name) override {
    return world_.kind_of_entry(name);
  }

 private:
  std::optional<FileStamp> stamp_of(const tools::WorldFile* file) const;

  tools::WorldFolder& world_;
};

}  // namespace kadrune::solve

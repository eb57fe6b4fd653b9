// Where a trace of the game's rules is written: text for the author, kept
// apart from what the player sees. The engine hands its lines to a sink and
// never opens the file itself.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace kadrune {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void write(std::string_view text) = 0;
  // Everything written so far reaches its destination: a game killed later
  // still leaves it behind.
  virtual void flush() = 0;
};

// A trace file on disk, created or emptied when it is opened. Writing is
// buffered; a failed write or flush is remembered, for the program to tell
// once the game is over, and the game goes on.
class TraceFile : public TraceSink {
 public:
  // A failure says why: "No such file or directory".
  static Outcome<std::unique_ptr<TraceFile>> open(const std::string& path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void write(std::string_view text) override;
  void flush() override;
  // Flushes and closes the file; true when every write and the close went
  // well. Nothing is written after it.
  bool close();

 private:
  explicit TraceFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace kadrune

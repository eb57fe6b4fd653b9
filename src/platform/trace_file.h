// Where a trace of the game's rules is written: text for the author, kept
// apart from what the player sees. The engine hands its lines to a sink and
// never opens the file itself.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/output_file.h"

namespace kadrune {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void write(std::string_view text) = 0;
  // Everything written so far reaches its destination: a game killed later
  // still leaves it behind.
  virtual void flush() = 0;
};

// A trace file on disk, created when it is opened and emptied only when the
// first line is written to it, once the world has been read: a game that
// cannot start leaves it as it was. Writing is buffered; a failed write or
// flush (a full disk, the file-size limit) is remembered, for the program
// to tell once the game is over, and the game goes on.
class TraceFile : public TraceSink {
 public:
  // A failure says why: "No such file or directory", or why the file may
  // not be written (open_output_file).
  static Outcome<std::unique_ptr<TraceFile>> open(const std::string& path,
                                                  const OutputPlaces& places);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void write(std::string_view text) override;
  void flush() override;
  // Flushes and closes the file; true when every write and the close went
  // well. Nothing is written after it.
  bool close();

 private:
  TraceFile(std::FILE* file, bool regular) : file_(file), to_empty_(regular) {}
  std::FILE* file_;
  bool to_empty_;  // a regular file not yet emptied
  bool failed_ = false;
};

}  // namespace kadrune

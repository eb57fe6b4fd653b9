// A trace sink for tests: the whole trace as one text, and how much of it
// had been flushed when it was last flushed.
#pragma once

#include <string>
#include <string_view>

#include "platform/trace_file.h"

namespace kadrune::testing {

class TraceText : public TraceSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override { flushed_ = text_.size(); }
  const std::string& text() const { return text_; }
  std::size_t flushed() const { return flushed_; }

 private:
  std::string text_;
  std::size_t flushed_ = 0;
};

}  // namespace kadrune::testing

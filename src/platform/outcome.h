// The one way the engine's operations report a failure: they give back an
// Outcome, which holds either the value or the Failure, with the reason in
// words fit for a message ("No such file or directory").
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kadrune {

struct Failure {
  std::string reason;
  // Whether the failed operation left everything as it found it.
  bool changed_nothing = true;
};

template <typename T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}              // NOLINT: a value is a success
  Outcome(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: and so is a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Only for a failure.
  const Failure& failure() const { return failure_; }
  const std::string& reason() const { return failure_.reason; }

 private:
  std::optional<T> value_;
  Failure failure_;
};

// The value of an operation that has nothing to give back but success.
struct Done {};
using Status = Outcome<Done>;

}  // namespace kadrune

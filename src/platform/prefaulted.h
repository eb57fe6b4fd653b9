// Room for one large object with all its pages mapped in one system call,
// rather than one page fault at a time as its construction first writes
// them: where a fault costs microseconds (a virtual machine), that is most
// of a quick start. Where the pages cannot be had so, the object lives on
// the heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace kadrune {

template <typename T>
class Prefaulted {
 public:
  template <typename... Args>
  explicit Prefaulted(Args&&... args) {
    void* pages = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) {
      heap_ = std::make_unique<T>(std::forward<Args>(args)...);
      object_ = heap_.get();
      return;
    }
    mapped_ = pages;
    try {
      object_ = ::new (pages) T(std::forward<Args>(args)...);
    } catch (...) {
      ::munmap(mapped_, sizeof(T));
      throw;
    }
  }
  ~Prefaulted() {
    if (mapped_ == nullptr) return;
    object_->~T();
    ::munmap(mapped_, sizeof(T));
  }
  Prefaulted(const Prefaulted&) = delete;
  Prefaulted& operator=(const Prefaulted&) = delete;

  T& operator*() { return *object_; }
  T* operator->() { return object_; }

 private:
  void* mapped_ = nullptr;
  std::unique_ptr<T> heap_;
  T* object_ = nullptr;
};

}  // namespace kadrune

#include "web_console.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// clang-format off
EM_JS(void, page_write, (const char* bytes, size_t length), {
  Module.kadrunePage.write(HEAPU8.slice(bytes, bytes + length));
});

EM_JS(void, page_warn, (const char* bytes, size_t length), {
  Module.kadrunePage.warn(HEAPU8.slice(bytes, bytes + length));
});

// The length of the whole line, of which at most capacity bytes are copied
// into buffer; -1 at the end of input.
EM_ASYNC_JS(int, page_read_line, (char* buffer, size_t capacity), {
  const line = await Module.kadrunePage.readLine();
  if (line === null) return -1;
  HEAPU8.set(line.subarray(0, capacity), buffer);
  return line.length;
});

// The key's byte; -1 at the end of input.
EM_ASYNC_JS(int, page_read_key, (), {
  const key = await Module.kadrunePage.readKey();
  return key === null ? -1 : key & 255;
});
// clang-format on

}  // namespace

namespace kadrune::web {

void WebConsole::write(std::string_view bytes) {
  // Held within a bound: a game that writes on and on without a read still
  // shows its text a block at a time.
  constexpr std::size_t HELD = 64 * 1024;
  pending_.append(bytes);
  if (pending_.size() >= HELD) flush();
}

void WebConsole::flush() {
  if (pending_.empty()) return;
  page_write(pending_.data(), pending_.size());
  pending_.clear();
}

void WebConsole::warn(std::string_view message) {
  flush();
  page_warn(message.data(), message.size());
}

std::optional<std::string> WebConsole::read_line(std::size_t max_length) {
  flush();
  std::string line(max_length, '\0');
  int length = page_read_line(line.data(), max_length);
  if (length < 0) return std::nullopt;
  line.resize(std::min(static_cast<std::size_t>(length), max_length));
  return line;
}

std::optional<unsigned char> WebConsole::read_key() {
  flush();
  int key = page_read_key();
  if (key < 0) return std::nullopt;
  return static_cast<unsigned char>(key);
}

}  // namespace kadrune::web

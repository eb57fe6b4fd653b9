// The catalogues of the interpreters pair, in each row, what tools may read
// of a code or command (its info) with what only the interpreter uses (the
// function that carries it out, the searches it costs). infos_of gives the
// infos alone, in the rows' order, when the program is compiled.
#pragma once

#include <array>
#include <cstddef>

namespace kadrune {

template <typename Row, std::size_t N>
constexpr auto infos_of(const Row (&rows)[N]) {
  std::array<decltype(Row::info), N> infos{};
  for (std::size_t i = 0; i < N; ++i) infos[i] = rows[i].info;
  return infos;
}

}  // namespace kadrune

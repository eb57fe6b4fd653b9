// Writes a generated world of many full rooms, to measure kadrune-solve on
// it by hand: kadrune_big_world ROOMS FOLDER.
#include <cstdlib>
#include <iostream>
#include <string>

#include "solve_big_world.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kadrune_big_world ROOMS FOLDER\n";
    return 2;
  }
  const int rooms = std::atoi(argv[1]);
  if (rooms < 2 || rooms > 30000) {
    std::cerr << "kadrune_big_world: ROOMS is a number from 2 to 30000\n";
    return 2;
  }
  kadrune::testing::write_big_world(argv[2], rooms);
  return 0;
}

// What a loader is handed: where the data files are, the key that
// descrambles them, and where notes for the author about them go. The
// engine hands over these three of its parts, and nothing else of itself.
#pragma once

#include <string>

#include "datafiles/scramble.h"
#include "platform/data_directory.h"
#include "platform/warning_sink.h"

namespace kadrune {

struct LoadContext {
  DataDirectory& data;
  const ScrambleKey& key;
  WarningSink& warnings;
  // The folder holds plain sources, scrambled as they are read.
  bool plain_sources = false;

  void warn(const std::string& note) const { warnings.warn(note); }
};

}  // namespace kadrune

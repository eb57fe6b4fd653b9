/*
 * Asks the name first and then the bytes whether packing is needed; only an image with was_plain
 * set can carry warnings from pack_bytes.
 */
#include "as_data_file.h"

#include "pack.h"

namespace kadrune::pack {

DataFileImage as_data_file(std::string_view name, std::string_view bytes, const ScrambleKey& key) {
  DataFileImage image;
  if (is_world_description(name) || input_is_data_file(bytes)) {
    image.bytes = bytes;
    return image;
  }
  PackResult packed = pack_bytes(bytes, key, name);
  image.bytes = std::move(packed.bytes);
  image.was_plain = true;
  image.warnings = std::move(packed.warnings);
  return image;
}

}  // namespace kadrune::pack

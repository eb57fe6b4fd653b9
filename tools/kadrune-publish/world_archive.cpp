#include "world_archive.h"

#include <zip.h>

#include <memory>

namespace kadrune::publish {

namespace {

// 2000-01-01 00:00 UTC.
constexpr time_t ARCHIVE_DATE = 946684800;

std::string reason_of(zip_error_t* error) {
  std::string reason = zip_error_strerror(error);
  zip_error_fini(error);
  return reason;
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

}  // namespace

Outcome<std::string> world_archive(const std::vector<std::pair<std::string, std::string>>& files) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into a buffer of libzip's; kept so that it
  // outlives the archive's closing.
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return Failure{reason_of(&error)};
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) return Failure{reason_of(&error)};
  zip_source_keep(buffer.get());
  for (const auto& [name, bytes] : files) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      std::string reason = zip_strerror(archive);
      zip_discard(archive);
      return Failure{reason};
    }
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), ARCHIVE_DATE, 0);
    // Stored as they are: the page takes a stored file out of the archive at
    // once, where inflating it in JavaScript slowed the game's start more than
    // the few more kilobytes of a world cost to send.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) {
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    return Failure{reason};
  }
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
    return Failure{"the archive could not be read back"};
  }
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return Failure{"the archive could not be read back"};
  }
  return bytes;
}

}  // namespace kadrune::publish

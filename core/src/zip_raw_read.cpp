/*
 * Returns an entry's bytes still compressed, starting where its local header says the data begins;
 * a failure yields nullopt, with the reason in error if given.
 */
#include "tarvelo/core/zip_archive.h"

#include <fstream>

namespace tarvelo::core {

std::optional<std::string> ZipArchive::read_raw(const ZipEntry& entry, std::string* error) const {
  auto offset = read_local_header(entry, error);
  if (!offset) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  auto bytes = read_stream_range(in, *offset, entry.compressed_size);
  if (!bytes) {
    if (error) *error = in.is_open() ? "Archive is truncated." : "Cannot open archive.";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tarvelo::core

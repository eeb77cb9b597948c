// Zip archives: the central directory, every entry's local header and body, each decompressed.

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/core/zip_archive.h>
#include <tarvelo/fuzz/input.h>
#include <tarvelo/fuzz/memory_file.h>

namespace core = tarvelo::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarvelo::fuzz::MemoryFile file("fuzz.zip");
  file.assign(data, size);
  std::string error;
  const auto archive = core::ZipArchive::open(file.path(), &error);
  if (!archive) return 0;
  // A small input can declare many entries; the first ones show every path.
  const std::size_t count = archive->entries.size() < 64 ? archive->entries.size() : 64;
  for (std::size_t i = 0; i < count; ++i) {
    const core::ZipEntry& entry = archive->entries[i];
    (void)core::VirtualPath::parse(entry.name);
    (void)archive->read_local_header(entry, &error);
    (void)archive->read_raw(entry, &error);
    (void)archive->read_entry(entry, &error);
  }
  return 0;
}

// A pack mounted through the content file system: its description, index, listings and reads.

#include <tarvelo/core/vfs.h>
#include <tarvelo/fuzz/input.h>
#include <tarvelo/fuzz/memory_file.h>

#include <vector>

namespace core = tarvelo::core;

// Mounts the input as a mod archive under ROUTES/Pack, rebuilds the index, then walks the listings
// depth first from the root, using a vector as the stack of folders still to open.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarvelo::fuzz::MemoryFile file("fuzz-pack.zip");
  file.assign(data, size);
  core::Vfs vfs;
  core::MountOptions options;
  options.kind = core::SourceKind::mod;
  options.mount_point = *core::VirtualPath::parse("ROUTES/Pack");
  options.name = "pack";
  vfs.mount_archive(file.path(), options);
  vfs.rebuild_index();
  (void)vfs.sources();
  (void)vfs.stats();

  std::vector<core::VirtualPath> folders{core::VirtualPath{}};
  std::size_t reads = 0;
  // The count covers files only, and folders add nothing to it. At 64 the break leaves just the
  // inner loop, and this condition then ends the walk.
  while (!folders.empty() && reads < 64) {
    const core::VirtualPath folder = std::move(folders.back());
    folders.pop_back();
    for (const core::VfsListEntry& entry : vfs.list(folder)) {
      if (entry.is_directory) {
        folders.push_back(entry.path);
        continue;
      }
      std::string error;
      (void)vfs.source_of(entry.path);
      (void)vfs.read(entry.path, &error);
      if (++reads == 64) break;
    }
  }
  return 0;
}

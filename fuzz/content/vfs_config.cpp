// An installation's tarvelo.ini, a pack's description, and content paths made from their names.

#include <tarvelo/core/installation.h>
#include <tarvelo/core/source.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/fuzz/input.h>

namespace core = tarvelo::core;

// One text is taken three ways: as a pack priority, as a whole configuration and as a single
// virtual path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarvelo::fuzz::as_text(data, size);
  (void)core::parse_pack_priority(text);
  const core::VfsConfig config = core::parse_vfs_config(text);
  // Parsed once per process and kept for later inputs. Folder names are joined below it, while mod
  // names are parsed as paths of their own.
  static const auto routes = *core::VirtualPath::parse("ROUTES");
  for (const std::string& folder : config.folders) (void)routes.join(folder);
  for (const std::string& mod : config.mods) (void)core::VirtualPath::parse(mod);
  if (const auto path = core::VirtualPath::parse(text)) {
    (void)path->parent();
    (void)path->extension();
    (void)path->replace_extension(".s");
  }
  return 0;
}

#pragma once
// The [Mods] section of an installation's tarvelo.ini, as the inspector's mod writer extends it,
// and the file writes that it shares with the writer.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

enum class ModListing {
  added,       // the file was rewritten with the mod's line
  listed,      // the mod was there already; nothing written
  unreadable,  // the file exists but could not be read; left alone
  not_written  // the rewrite failed; the old file stays
};

// Adds the mod's line to the [Mods] section of ROOT/tarvelo.ini unless the mod is listed there.
ModListing add_mod_to_ini(const std::filesystem::path& root, std::string_view mod);

}  // namespace tarvelo::viewer

// Saving a shape's edits as its override file in a mod of the installation, and listing the mod
// in tarvelo.ini. Nothing is written outside ROOT/MODS_TARVELO/<mod>, the ini and the setting.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/platform/replace_file.h"
#include "tarvelo/renderer/models/texture_resolution.h"
#include "tarvelo/viewer/panels/mods_ini.h"
#include "tarvelo/viewer/panels/utf8_path_text.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <system_error>

namespace tarvelo::viewer {
namespace {

constexpr std::string_view kDefaultMod = "tarvelo_edits";

// Whether `path` is `base` or lies below it, component by component.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

// The folder as it would be after following every link that exists so far.
std::filesystem::path resolved(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path out = std::filesystem::weakly_canonical(folder, error);
  return error ? std::filesystem::path() : out;
}

// The path is well-formed UTF-8 by construction, so the conversion cannot throw.
std::string generic_text(const std::filesystem::path& path) { return core::to_generic_utf8(path); }

}  // namespace

void Inspector::save_mod(const Context& context, const core::VirtualPath& shape) {
  std::string name = trim_copy(std::string_view(mod_name.data()));
  if (name.empty()) name = kDefaultMod;
  if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
    message = tr("The mod's name is a folder name, without slashes.");
    return;
  }
  // tarvelo.ini would read such a name back as another one.
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == '=' || c == '[' || c == ']' || byte < 0x20 || byte == 0x7F) {
      message = tr("The mod's name cannot hold ; = [ ] or control characters.");
      return;
    }
  }

  const core::VirtualPath override_path = renderer::override_file_path(shape);
  const std::filesystem::path relative =
      std::filesystem::path("MODS_TARVELO") / utf8_to_path_text(name) / utf8_to_path_text(override_path.text);
  const std::filesystem::path file = context.content_root / relative;
  const std::string shown = generic_text(relative);
  const std::filesystem::path mods = resolved(context.content_root / "MODS_TARVELO");
  const std::filesystem::path folder = resolved(file.parent_path());
  if (shape.above_root || override_path.text.empty() || mods.empty() || folder.empty() ||
      !lies_within(folder, mods / utf8_to_path_text(name))) {
    message = trf("Could not write %s", shown.c_str());
    return;
  }

  const bool removing = edits.empty();
  std::error_code ignored;
  if (removing) {
    std::filesystem::remove(file, ignored);
  } else {
    std::filesystem::create_directories(file.parent_path(), ignored);
    // A link made inside the mod while the folders were created must not lead the file out.
    const std::filesystem::path made = resolved(file.parent_path());
    if (made.empty() || !lies_within(made, mods / utf8_to_path_text(name)) ||
        !platform::replace_file(file, formats::write_shape_override(formats::ShapeOverride{edits}))) {
      message = trf("Could not write %s", shown.c_str());
      return;
    }
  }

  const ModListing listing = add_mod_to_ini(context.content_root, name);
  save_setting("inspector_mod", name);
  not_saved = false;
  message = removing ? trf("Removed: %s", shown.c_str()) : trf("Saved: %s", shown.c_str());
  switch (listing) {
    case ModListing::added:
      message += '\n';
      message +=
          tr("The mod was added to tarvelo.ini: it is mounted from the next start (here the change is on "
             "already).");
      break;
    case ModListing::unreadable:
      message += '\n';
      message += tr("tarvelo.ini cannot be read: the mod is not listed");
      break;
    case ModListing::not_written:
      message += '\n';
      message += tr("tarvelo.ini could not be rewritten: the mod is not listed");
      break;
    case ModListing::listed:
      break;
  }
}

}  // namespace tarvelo::viewer

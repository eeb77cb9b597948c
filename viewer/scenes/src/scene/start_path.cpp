// The path a start names: the route's own by name, or a path file that must lie in the route.
#include <algorithm>
#include <system_error>

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"

namespace tarvelo::viewer {
namespace fs = std::filesystem;

namespace {

bool names_a_file(std::string_view given) {
  if (given.find_first_of("/\\") != std::string_view::npos) return true;
  return given.size() > 4 && core::to_lower_ascii(std::string(given.substr(given.size() - 4))) == ".pat";
}

// The file as a content path: a native file under the root, else the text read as one.
std::optional<core::VirtualPath> content_path_of(const std::string& given, const fs::path& root,
                                                 std::string& error) {
  std::error_code ec;
  const fs::path native(given);
  if (fs::is_regular_file(native, ec)) {
    const fs::path file = fs::weakly_canonical(native, ec);
    const fs::path base = fs::weakly_canonical(root, ec);
    const fs::path relative = file.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
      error = "path file " + given + " is not in the RTS folder " + root.string();
      return std::nullopt;
    }
    try {
      return core::VirtualPath::from_native(relative);
    } catch (const core::Utf8ConversionError&) {
      error = "path file " + given + " has a name that is not UTF-8";
      return std::nullopt;
    }
  }
  std::string text = given;
  std::replace(text.begin(), text.end(), '\\', '/');
  std::optional<core::VirtualPath> path = core::VirtualPath::parse(text);
  if (!path || path->above_root) error = "no path file " + given;
  return path && !path->above_root ? path : std::nullopt;
}

}  // namespace

StartPath start_path_of(std::string_view given, const core::VirtualPath& route,
                        const fs::path& content_root) {
  const std::string text(given);
  if (!names_a_file(text)) return {text, {}};
  std::string error;
  const std::optional<core::VirtualPath> file = content_path_of(text, content_root, error);
  if (!file) return {{}, error};
  const std::optional<core::VirtualPath> paths = route.join("PATHS");
  const core::VirtualPath folder = file->parent();
  if (!paths || folder.key != paths->key) {
    // A path of another route runs over that route's track: it is no path of this one.
    const core::VirtualPath other = folder.parent();
    if (core::to_lower_ascii(std::string(folder.file_name())) == "paths" && other.parent().key == "routes" &&
        other.key != route.key)
      return {{},
              "path file " + text + " is of route " + std::string(other.file_name()) + ", not of " +
                  std::string(route.file_name())};
    return {{}, "path file " + text + " is not in " + route.text + "/PATHS"};
  }
  std::string name(file->file_name());
  if (name.size() > 4 && core::to_lower_ascii(name.substr(name.size() - 4)) == ".pat")
    name.resize(name.size() - 4);
  return {name, {}};
}

}  // namespace tarvelo::viewer

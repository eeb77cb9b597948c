/*
 * Splits a target into a root folder and a content path below it. A target that exists on disk is
 * resolved first and set against the given or found root; any other is joined to the given root as
 * text, without asking the disk whether the result exists. The last field of ContentPaths is false
 * only when the base was made up from the target's own parents.
 */
#include "tarvelo/viewer/shell/start/content_paths.h"

#include <string>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::viewer {
namespace fs = std::filesystem;

namespace {

// The strict conversion throws on names that are not UTF-8; such a target cannot be located.
std::optional<core::VirtualPath> content_path_of(const fs::path& relative) {
  try {
    return core::VirtualPath::from_native(relative);
  } catch (const core::Utf8ConversionError&) {
    return std::nullopt;
  }
}

std::optional<ContentPaths> existing_target(const fs::path& given, const std::optional<fs::path>& root) {
  std::error_code ec;
  // Resolves links and ".." so that the target and the given root, made canonical as well, can be
  // compared by their parts.
  fs::path target = fs::canonical(fs::absolute(given, ec), ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> base;
  if (root) {
    fs::path canonical_root = fs::canonical(*root, ec);
    // A root that cannot be resolved leaves base empty, and the target is then handled as lying
    // outside.
    if (!ec) base = canonical_root;
  } else {
    base = core::find_installation_root(target);
  }
  if (base) {
    const fs::path relative = target.lexically_relative(*base);
    // A leading ".." means that the target is not below the base.
    if (!relative.empty() && *relative.begin() != "..")
      if (auto path = content_path_of(relative)) return ContentPaths{*base, *path, true};
  }
  // Outside every root: the folder two levels up holds it as "<parent>/<name>".
  const fs::path above = target.parent_path().parent_path();
  // For "/data/ROUTES/Alpha" above is "/data" and the path is "ROUTES/Alpha".
  auto path = content_path_of(target.lexically_relative(above));
  if (!path) return std::nullopt;
  return ContentPaths{above, *path, false};
}

}  // namespace

std::optional<ContentPaths> resolve_content_paths(std::string_view target,
                                                  const std::optional<fs::path>& root,
                                                  std::string_view category) {
  // An empty target names nothing, not the category folder itself.
  if (target.empty()) return std::nullopt;
  const fs::path given{std::string(target)};
  std::error_code ec;
  // The error code keeps a failed query from throwing; the target is then treated as a name.
  if (fs::exists(fs::status(given, ec))) return existing_target(given, root);
  if (!root) return std::nullopt;
  // A bare name goes into the category: "Alpha" with "ROUTES" becomes "ROUTES/Alpha". Text with a
  // slash is taken from the root as it stands.
  const std::string text = target.find('/') == std::string_view::npos
                               ? std::string(category) + "/" + std::string(target)
                               : std::string(target);
  auto path = core::VirtualPath::parse(text);
  if (!path) return std::nullopt;
  return ContentPaths{*root, *path, true};
}

}  // namespace tarvelo::viewer

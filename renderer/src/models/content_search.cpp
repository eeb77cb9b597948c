/*
 * Resolves a content name, such as a shape or texture, to a file in the virtual file system by
 * trying a fixed list of folders in turn. The kind of content and the train set and route in the
 * context decide which folders are tried. The first existing file wins, and the result also
 * records the candidates tested up to that point, so a failed search can still be explained.
 */
#include "tarvelo/renderer/models/content_search.h"

#include "tarvelo/core/vfs.h"

namespace tarvelo::renderer {
namespace {

// Parts joined by '/', empty parts after the first left out; nothing when the text is no path.
std::optional<core::VirtualPath> folder(std::initializer_list<std::string_view> parts) {
  // The first part is kept even when empty, while later empty parts vanish with their separator:
  // {"ROUTES", "", "SHAPES"} gives ROUTES/SHAPES.
  std::string text;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first && part.empty()) continue;
    if (!first) text += '/';
    text += part;
    first = false;
  }
  return core::VirtualPath::parse(text);
}

// The push order is the search precedence: the train set's or route's own folder comes before the
// GLOBAL one and so overrides it. Without a train set, ContentKind::train yields no folder at all,
// and the search ends with nothing tried.
std::vector<core::VirtualPath> folders(ContentKind kind, const SearchContext& context) {
  std::vector<std::optional<core::VirtualPath>> out;
  switch (kind) {
    case ContentKind::shape:
      // A train's shapes and their descriptions lie in its own folder.
      if (context.trainset) out.push_back(folder({"TRAINS", "TRAINSET", *context.trainset}));
      if (context.route) out.push_back(folder({"ROUTES", *context.route, "SHAPES"}));
      out.push_back(folder({"GLOBAL", "SHAPES"}));
      break;
    case ContentKind::texture:
      if (context.route) out.push_back(folder({"ROUTES", *context.route, "TEXTURES"}));
      out.push_back(folder({"GLOBAL", "TEXTURES"}));
      break;
    case ContentKind::library:
      if (context.trainset) out.push_back(folder({"TRAINS", "TRAINSET", *context.trainset}));
      out.push_back(folder({"GLOBAL", "LIB"}));
      break;
    case ContentKind::train:
      if (context.trainset) out.push_back(folder({"TRAINS", "TRAINSET", *context.trainset}));
      break;
  }
  std::vector<core::VirtualPath> result;
  for (auto& f : out) {
    if (f) result.push_back(std::move(*f));
  }
  return result;
}

}  // namespace

ContentSearchResult content_search_paths(const core::Vfs& vfs, ContentKind kind, std::string_view name,
                                         const SearchContext& context) {
  ContentSearchResult result;
  result.requested = std::string(name);
  result.kind = kind;
  // A name that is no path returns early with only the request and kind filled in, so an empty
  // tried list can mean a bad name as well as no folders.
  if (!core::VirtualPath::parse(name)) return result;
  for (const core::VirtualPath& base : folders(kind, context)) {
    std::optional<core::VirtualPath> candidate = base.join(name);
    if (!candidate) continue;
    const bool exists = vfs.exists(*candidate) && !vfs.is_directory(*candidate);
    // The candidate is copied here because the next step moves it into the found field.
    result.tried.push_back({*candidate, exists});
    if (exists) {
      result.found = std::move(*candidate);
      break;
    }
  }
  return result;
}

ContentSearchResult ContentSearch::content_search_paths(ContentKind kind, std::string_view name,
                                                        const SearchContext& context) const {
  return renderer::content_search_paths(*vfs_, kind, name, context);
}

}  // namespace tarvelo::renderer

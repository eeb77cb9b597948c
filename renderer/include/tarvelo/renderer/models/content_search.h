#pragma once
// Finding a content file the way route and rolling-stock files name it: a bare name that lies in
// the route's own folder or the shared GLOBAL one (shapes, textures), or in a trainset folder or
// the shared library folder (rolling-stock files).

#include "tarvelo/core/virtual_path.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {

enum class ContentKind : uint32_t { shape = 0, texture = 1, library = 2, train = 3 };

struct SearchContext {
  std::optional<std::string> route;     // route folder name under ROUTES
  std::optional<std::string> trainset;  // folder name under TRAINS/TRAINSET
};

struct ContentSearchCandidate {
  core::VirtualPath path;
  bool exists = false;
};

struct ContentSearchResult {
  std::string requested;
  ContentKind kind = ContentKind::shape;
  std::optional<core::VirtualPath> found;
  std::vector<ContentSearchCandidate> tried;  // in the order tried; the search stops at the first file
};

// Folders are tried in order; a name that is not a relative content path (it starts with '/' or
// '\', or names a drive) tries nothing. Only reads the file system's current index.
ContentSearchResult content_search_paths(const core::Vfs& vfs, ContentKind kind, std::string_view name,
                                         const SearchContext& context);

// The same search over a shared file system, for callers that keep one.
class ContentSearch {
 public:
  explicit ContentSearch(std::shared_ptr<const core::Vfs> vfs) : vfs_(std::move(vfs)) {}
  ContentSearchResult content_search_paths(ContentKind kind, std::string_view name,
                                           const SearchContext& context) const;

 private:
  std::shared_ptr<const core::Vfs> vfs_;
};

}  // namespace tarvelo::renderer

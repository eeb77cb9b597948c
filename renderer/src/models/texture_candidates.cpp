/*
 * Builds an ordered list of paths for a texture name, takes the first that exists in the virtual
 * file system and decodes it. Order is priority throughout: texture_candidates lays out the base
 * list, and resolve_texture puts the variant folders in front of it. A caller may pass a decode
 * cache to share results between calls. Failures come back as text in the result's error, next to
 * the candidates that were tried.
 */
#include "tarvelo/renderer/models/texture_resolution.h"

#include <tarvelo/core/utf8.h>

#include <algorithm>
#include <unordered_set>

namespace tarvelo::renderer {

// FNV-1a: the byte is mixed in before the multiplication, which wraps modulo 2^64. Reading bytes
// as unsigned matters, since a sign-extended byte above 127 would flip the upper bits too. Empty
// input returns the starting value.
uint64_t fnv1a_64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

size_t PathKeyHash::operator()(const std::string& key) const noexcept {
  return static_cast<size_t>(fnv1a_64(key));
}

namespace {

// Appends a candidate once per key.
struct CandidateList {
  std::vector<core::VirtualPath> paths;
  std::unordered_set<std::string> keys;

  void add(std::optional<core::VirtualPath> path) {
    // A path that could not be joined is skipped, and of equal keys the first keeps its place. The
    // set copies the key before the path is moved away.
    if (path && keys.insert(path->key).second) paths.push_back(std::move(*path));
  }
};

std::optional<core::VirtualPath> join2(const core::VirtualPath& base, std::string_view a,
                                       std::string_view b) {
  std::optional<core::VirtualPath> first = base.join(a);
  if (!first) return std::nullopt;
  return first->join(b);
}

}  // namespace

// For a file A/B/x and no search folders, the order is A/B/name, A/B/TEXTURES/name,
// A/TEXTURES/name. Search folders come before all of these.
std::vector<core::VirtualPath> texture_candidates(const core::VirtualPath& file, std::string_view name,
                                                  const std::vector<core::VirtualPath>& search_folders) {
  CandidateList list;
  for (const core::VirtualPath& folder : search_folders) list.add(folder.join(name));
  const core::VirtualPath folder = file.parent();
  list.add(folder.join(name));
  list.add(join2(folder, "TEXTURES", name));
  list.add(join2(folder.parent(), "TEXTURES", name));
  // A member of a local is not moved implicitly on return, so without std::move the list would be
  // copied.
  return std::move(list.paths);
}

ResolvedTexture resolve_texture(const core::Vfs& vfs, std::string_view name,
                                std::vector<core::VirtualPath> base_candidates,
                                const std::vector<std::string>& variant_folder_names,
                                TextureDecodeCache* cache) {
  ResolvedTexture result;
  result.name = std::string(name);
  result.candidates = std::move(base_candidates);

  if (!variant_folder_names.empty()) {
    // Collected apart, because the loops read result.candidates and inserting there would
    // invalidate their iterators. The variant is the outer loop: the first variant is tried beside
    // all base paths before the second one is.
    CandidateList variants;
    for (const std::string& variant : variant_folder_names)
      for (const core::VirtualPath& base : result.candidates)
        variants.add(join2(base.parent(), variant, base.file_name()));
    // The base paths stay behind the variants as the fallback when no variant file exists.
    result.candidates.insert(result.candidates.begin(), variants.paths.begin(), variants.paths.end());
  }

  const auto found = std::find_if(result.candidates.begin(), result.candidates.end(),
                                  [&](const core::VirtualPath& path) { return vfs.exists(path); });
  if (found == result.candidates.end()) {
    result.error = "Texture unresolved: " + result.name;
    return result;
  }
  result.found = *found;

  std::shared_ptr<const formats::AceDecodeResult> decoded;
  if (cache) {
    const auto hit = cache->find(found->key);
    if (hit != cache->end()) decoded = hit->second;
  }
  if (!decoded) {
    decoded = std::make_shared<const formats::AceDecodeResult>(formats::load_ace(vfs, *found));
    if (cache) cache->emplace(found->key, decoded);  // failures too: a bad file is decoded once
  }
  // The aliasing constructor points at the image but shares ownership of the whole decode result,
  // so the image outlives the cache entry.
  if (decoded->image)
    result.image = std::shared_ptr<const formats::AceImage>(decoded, &*decoded->image);
  else
    result.error = decoded->error;
  return result;
}

// Compares lower-cased names after the last slash of either kind, so "a/Cab.ACE" matches
// "b\cab.ace". The first match wins; the pointer refers into the caller's vector and lasts only
// while that is unchanged.
const TextureReplacement* find_repaint_replacement(const std::vector<TextureReplacement>& replacements,
                                                   std::string_view image_name) {
  auto reduced = [](std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    return core::to_lower_utf8(slash == std::string_view::npos ? name : name.substr(slash + 1));
  };
  const std::string wanted = reduced(image_name);
  for (const TextureReplacement& replacement : replacements)
    if (reduced(replacement.texture) == wanted) return &replacement;
  return nullptr;
}

}  // namespace tarvelo::renderer

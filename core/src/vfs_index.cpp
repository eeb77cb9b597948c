/*
 * Merges the mounted sources into one index and compares two indexes for changed files. Building
 * sorts the sources from weakest to strongest, lets later ones replace earlier ones key by key,
 * and derives the directories from the resulting files. File references are raw pointers into the
 * sources, so the index also shares ownership of those sources. The diff sees only the candidate
 * keys, so the caller has to name each key that may have changed.
 */
#include "tarvelo/core/vfs_index.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace tarvelo::core {

std::shared_ptr<const VfsIndex> build_vfs_index(std::vector<std::shared_ptr<const Source>> sources,
                                                std::uint64_t generation) {
  auto index = std::make_shared<VfsIndex>();
  index->generation = generation;
  // Kind decides first, then priority, then mount order. Within one kind, priority 5 sorts after
  // priority 0 and so overrides it, whichever was mounted first.
  std::stable_sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) {
    const auto ka = static_cast<std::uint8_t>(a->kind);
    const auto kb = static_cast<std::uint8_t>(b->kind);
    if (ka != kb) return ka < kb;
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->mount_order < b->mount_order;
  });
  index->sources = std::move(sources);

  std::size_t total = 0;
  for (const auto& s : index->sources) total += s->entries.size();
  // An upper bound, since a key held by several sources takes one place.
  index->files.reserve(total);
  for (const auto& s : index->sources) {
    for (const auto& [key, entry] : s->entries) {
      auto [it, inserted] = index->files.try_emplace(key, FileRef{s.get(), &entry});
      if (inserted) continue;
      auto& holders = index->conflicts[key];
      // On the first clash the earlier holder must be noted before its reference is overwritten
      // below. For sources A, B and C with the same key the list becomes A, B, C, with the winner
      // last.
      if (holders.empty()) holders.push_back(it->second.source);
      holders.push_back(s.get());
      it->second = FileRef{s.get(), &entry};
    }
  }

  // Views into the file keys (map nodes stay put) and the entries' texts, which outlive this
  // build; a directory's chain up to the root is walked only the first time it is met.
  std::unordered_map<std::string_view, std::vector<std::string_view>> children;
  // The root has the empty key and exists even when there are no files.
  index->directories.emplace(std::string(), VfsDirectory{});
  children[std::string_view()];
  std::unordered_set<std::string_view> known{std::string_view()};
  for (const auto& [file_key, ref] : index->files) {
    std::string_view key = file_key;
    std::string_view text = ref.entry->text;
    for (;;) {
      const auto ks = key.rfind('/');
      const auto ts = text.rfind('/');
      const std::string_view parent_key =
          ks == std::string_view::npos ? std::string_view() : key.substr(0, ks);
      const std::string_view parent_text =
          ts == std::string_view::npos ? std::string_view() : text.substr(0, ts);
      // For "a/b/c.txt" this files the path under "a/b", then "a/b" under "a", then "a" under the
      // root. A following "a/b/d.txt" adds only itself and stops, as "a/b" is known.
      children[parent_key].push_back(key);
      if (!known.insert(parent_key).second) break;  // the root is known from the start
      index->directories.emplace(std::string(parent_key), VfsDirectory{std::string(parent_text), {}});
      key = parent_key;
      text = parent_text;
    }
  }
  for (auto& [key, list] : children) {
    // A key that is a file and a directory at once comes twice.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // The lookup cannot fail: each parent given children above was either known already or added
    // to directories in the same step.
    auto& dir = index->directories.find(std::string(key))->second;
    dir.children.assign(list.begin(), list.end());
  }
  return index;
}

std::vector<VirtualPath> diff_indexes(const VfsIndex* previous, const VfsIndex& next,
                                      const std::set<std::string>& candidate_keys) {
  std::vector<VirtualPath> changed;
  for (const auto& key : candidate_keys) {
    const FileRef* before = nullptr;
    if (previous) {
      if (auto it = previous->files.find(key); it != previous->files.end()) before = &it->second;
    }
    const FileRef* after = nullptr;
    if (auto it = next.files.find(key); it != next.files.end()) after = &it->second;
    if (!before && !after) continue;
    // The same content from another source still counts as changed. With source and CRC equal, the
    // stamps decide, so a file with only a new time is reported.
    if (before && after && before->source->id == after->source->id &&
        before->entry->crc == after->entry->crc) {
      const FileStamp was = before->source->stamp_of(*before->entry);
      const FileStamp now = after->source->stamp_of(*after->entry);
      if (was.size == now.size && was.time == now.time) continue;
    }
    // A removed file is reported under its old text.
    const FileRef* shown = after ? after : before;
    if (auto path = VirtualPath::parse(shown->entry->text)) changed.push_back(std::move(*path));
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace tarvelo::core

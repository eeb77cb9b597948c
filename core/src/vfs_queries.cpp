/*
 * Answers lookups, listings, reads and statistics from the published index. A query that uses the
 * index loads it once and keeps that snapshot, so a rebuild running meanwhile cannot mix old and
 * new entries in one answer. Lookups go by a path's key, while its text serves for display and
 * messages. Reads can also be tallied: count_reads starts a tally, read feeds it through
 * count_read, and take_read_tally ends it and hands it over, with reads_mutex guarding the shared
 * totals.
 */
#include <algorithm>

#include "tarvelo/core/vfs.h"
#include "vfs_impl.h"

namespace tarvelo::core {

// Looks at files only; a path that is just a directory gives false.
bool Vfs::exists(const VirtualPath& path) const { return impl_->load()->files.count(path.key) != 0; }

bool Vfs::is_directory(const VirtualPath& path) const {
  return impl_->load()->directories.count(path.key) != 0;
}

namespace {

// A child's path from the index's own text and key, which a parse would only make again. Texts in
// the index are already joined; only a drive-like one (left by a climb above a mount point) would
// not parse, and it is left out of listings.
std::optional<VirtualPath> child_path(const std::string& text, const std::string& key) {
  if (text.size() >= 2 && text[1] == ':') return std::nullopt;
  VirtualPath path;
  path.text = text;
  path.key = key;
  return path;
}

// `make` turns a child's path and its file (null for a directory) into an element of `out`.
template <typename Out, typename Make>
void list_children(const VfsIndex& index, const VirtualPath& directory, Out& out, Make&& make) {
  const auto dir = index.directories.find(directory.key);
  // An unknown directory leaves out empty, so callers cannot tell it from an empty root.
  if (dir == index.directories.end()) return;
  out.reserve(dir->second.children.size());
  for (const auto& child : dir->second.children) {
    // Files are tried first, so a key that is both a file and a directory is listed once, as a
    // file.
    if (const auto f = index.files.find(child); f != index.files.end()) {
      if (auto path = child_path(f->second.entry->text, child))
        out.push_back(make(std::move(*path), &f->second));
    } else if (const auto d = index.directories.find(child); d != index.directories.end()) {
      if (auto path = child_path(d->second.text, child)) out.push_back(make(std::move(*path), nullptr));
    }
  }
}

}  // namespace

std::vector<VfsListEntry> Vfs::list(const VirtualPath& directory) const {
  const auto index = impl_->load();
  std::vector<VfsListEntry> out;
  list_children(*index, directory, out, [](VirtualPath path, const FileRef* file) {
    if (!file) return VfsListEntry{std::move(path), true, 0};
    // Asking for the stamp may read the file's size from disk when the source has deferred its
    // stamps.
    return VfsListEntry{std::move(path), false, file->source->stamp_of(*file->entry).size};
  });
  return out;
}

// Walks the children as list does but asks for no stamps, which makes it the cheaper choice when
// sizes are not needed.
std::vector<VfsName> Vfs::list_names(const VirtualPath& directory) const {
  const auto index = impl_->load();
  std::vector<VfsName> out;
  list_children(*index, directory, out, [](VirtualPath path, const FileRef* file) {
    return VfsName{std::move(path), !file};
  });
  return out;
}

std::optional<std::string> Vfs::read(const VirtualPath& path, std::string* error) const {
  const auto index = impl_->load();
  const auto f = index->files.find(path.key);
  if (f == index->files.end()) {
    if (error) *error = "Not found: " + path.text;
    return std::nullopt;
  }
  std::optional<std::string> bytes = f->second.source->read_entry(*f->second.entry, error);
  // The flag is tested without a lock, so ordinary reads do not contend for reads_mutex. Failed
  // reads are not counted.
  if (bytes && impl_->counting.load(std::memory_order_relaxed))
    impl_->count_read(path.key, f->second, bytes->size());
  return bytes;
}

void Vfs::Impl::count_read(const std::string& key, const FileRef& file, std::uint64_t size) {
  const std::lock_guard<std::mutex> lock(reads_mutex);
  // Tested again under the lock, because the tally may have been taken since the check in read;
  // counting now would leave entries behind in the emptied map.
  if (!counting.load(std::memory_order_relaxed)) return;
  ++read_calls;
  // Bytes are recorded on the first read of a key only. Reading one 10-byte file three times gives
  // 3 reads, 1 file and 10 bytes.
  if (const auto [at, added] = reads.try_emplace(key); added)
    at->second = {file.source->file_of(*file.entry), size};
}

void Vfs::count_reads() {
  const std::lock_guard<std::mutex> lock(impl_->reads_mutex);
  impl_->reads.clear();
  impl_->read_calls = 0;
  // Switched on after the old totals are cleared and still under the lock, so a new tally starts
  // from zero.
  impl_->counting.store(true);
}

VfsReadTally Vfs::take_read_tally() {
  const std::lock_guard<std::mutex> lock(impl_->reads_mutex);
  // Switched off under the lock, so a count_read waiting for it sees the change and adds nothing.
  impl_->counting.store(false);
  VfsReadTally tally;
  tally.files = impl_->reads.size();
  tally.reads = impl_->read_calls;
  for (auto& [key, read] : impl_->reads) {
    tally.bytes += read.bytes;
    tally.real_files.push_back(std::move(read.file));
  }
  std::sort(tally.real_files.begin(), tally.real_files.end());
  // Keys served by the same real file collapse to one path here, so real_files can be shorter than
  // files. The sort above is needed because unique drops only neighbours.
  tally.real_files.erase(std::unique(tally.real_files.begin(), tally.real_files.end()),
                         tally.real_files.end());
  impl_->reads.clear();
  impl_->read_calls = 0;
  return tally;
}

std::optional<FileOrigin> Vfs::source_of(const VirtualPath& path) const {
  const auto index = impl_->load();
  const auto f = index->files.find(path.key);
  if (f == index->files.end()) return std::nullopt;
  const Source& s = *f->second.source;
  const SourceEntry& e = *f->second.entry;
  FileOrigin origin;
  origin.source_id = s.id;
  origin.source_name = s.name;
  origin.kind = s.kind;
  origin.archive = s.archive;
  origin.file = s.file_of(e);
  // Set for archives alone, where file by itself does not say which entry is meant.
  if (s.archive) origin.entry = e.location;
  origin.size = s.stamp_of(e).size;
  return origin;
}

// Lists sources in index order, weakest first. One mounted since the last rebuild does not appear
// yet.
std::vector<SourceInfo> Vfs::sources() const {
  const auto index = impl_->load();
  std::vector<SourceInfo> out;
  out.reserve(index->sources.size());
  for (const auto& s : index->sources) {
    out.push_back({s->id, s->name, s->kind, s->priority, s->archive, s->root, s->mount_point,
                   s->entries.size(), s->error});
  }
  return out;
}

VfsStats Vfs::stats() const {
  const auto index = impl_->load();
  VfsStats st;
  st.generation = index->generation;
  st.sources = index->sources.size();
  st.files = index->files.size();
  st.directories = index->directories.size();
  st.conflicts = index->conflicts.size();
  // These last three values are live counters and flags, not part of the snapshot, so they may be
  // newer than the generation reported beside them.
  st.source_rescans = impl_->source_rescans.load();
  st.overflows = impl_->overflows.load();
  st.watching = impl_->watching.load();
  return st;
}

}  // namespace tarvelo::core

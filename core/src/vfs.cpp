/*
 * Mounts folders and zip archives as sources, keeps them in slots and publishes an index built
 * from them. Mounting only adds a slot; readers see its files once a rebuild has stored a new
 * index. The public methods that change slots take the impl mutex before calling the Impl helpers,
 * while snapshot just loads the published index. A pack directory gives one source for each .zip
 * file found in it.
 */
#include "tarvelo/core/vfs.h"

#include <algorithm>

#include "tarvelo/core/utf8.h"
#include "vfs_impl.h"

namespace tarvelo::core {

namespace {

std::string last_component_utf8(const std::filesystem::path& root) {
  auto name = root.filename();
  if (name.empty()) name = root.parent_path().filename();  // a root given with a trailing '/'
  try {
    return to_generic_utf8(name);
  } catch (const Utf8ConversionError&) {
    // Only shown to users; keep the bytes rather than fail the mount.
    return name.native();
  }
}

}  // namespace

Vfs::Vfs() : impl_(std::make_unique<Impl>()) {}

Vfs::~Vfs() = default;

std::uint64_t Vfs::Impl::add_source(const std::filesystem::path& root, MountOptions mount, bool archive,
                                    std::size_t pack_dir, bool from_pack_dir) {
  Source templ;
  templ.id = next_source_id++;
  templ.name = mount.name.empty() ? last_component_utf8(root) : std::move(mount.name);
  templ.kind = mount.kind;
  templ.priority = mount.priority;
  // Breaks ties in the index: of two sources with equal kind and priority, the one mounted later
  // wins.
  templ.mount_order = next_mount_order++;
  templ.archive = archive;
  templ.root = root;
  templ.mount_point = std::move(mount.mount_point);
  templ.links = std::move(mount.links);

  std::shared_ptr<const Source> source;
  if (archive) {
    source = open_archive_source(templ);
  } else {
    // Until hot reload compares stamps, a file's size and time are only read when asked for.
    source = open_folder_source(templ, watching.load() ? FolderStamps::read : FolderStamps::deferred);
  }
  SourceSlot slot;
  slot.id = source->id;
  slot.source = std::move(source);
  slot.pack_dir = pack_dir;
  slot.from_pack_dir = from_pack_dir;
  slots.push_back(std::move(slot));
  return slots.back().id;
}

// Brings the slots of one pack directory in line with its archives: slots whose file is gone are
// dropped, then new files are added. A known archive keeps its slot and source id, so scanning an
// unchanged directory again alters nothing.
bool Vfs::Impl::scan_pack_directory(std::size_t pack_dir) {
  namespace fs = std::filesystem;
  const PackDirectory& dir = pack_dirs[pack_dir];
  // The ordered set mounts new packs by path, not in listing order. When a.zip and b.zip appear
  // together, b.zip is mounted later and wins any file they share.
  std::set<fs::path> archives;
  std::error_code ec;
  fs::directory_iterator it(dir.path, ec);
  if (ec) {
    // A directory that cannot be listed this time keeps the packs it already gave.
    return false;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // scan.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    if (to_lower_utf8(it->path().extension().native()) != ".zip") continue;
    archives.insert(it->path());
  }

  // Sources mounted directly also carry pack_dir 0; testing from_pack_dir keeps them from being
  // erased with the packs of directory 0.
  std::erase_if(slots, [&](const SourceSlot& s) {
    return s.from_pack_dir && s.pack_dir == pack_dir && !archives.count(s.source->root);
  });
  for (const auto& path : archives) {
    const bool known = std::any_of(slots.begin(), slots.end(), [&](const SourceSlot& s) {
      return s.from_pack_dir && s.pack_dir == pack_dir && s.source->root == path;
    });
    if (known) continue;
    MountOptions mount;
    mount.kind = dir.kind;
    add_source(path, std::move(mount), true, pack_dir, true);
  }
  return true;
}

// Only the candidate keys are compared. The empty set passed by rebuild_index therefore publishes
// a new index without queuing any change.
std::vector<VirtualPath> Vfs::Impl::rebuild_and_diff(const std::set<std::string>& candidate_keys) {
  std::vector<std::shared_ptr<const Source>> sources;
  sources.reserve(slots.size());
  for (const auto& slot : slots) sources.push_back(slot.source);
  // Loaded before the store below, because the diff needs the outgoing index; the shared pointer
  // keeps it alive until then.
  const auto current = load();
  const std::uint64_t generation = next_generation++;
  auto next = build_vfs_index(std::move(sources), generation);
  auto changed = diff_indexes(current.get(), *next, candidate_keys);
  index.store(std::move(next));
  if (!changed.empty()) {
    // Taken while the caller already holds mutex, so code needing both must lock mutex first.
    std::lock_guard lock(changes_mutex);
    pending_changes.insert(pending_changes.end(), changed.begin(), changed.end());
  }
  return changed;
}

std::uint64_t Vfs::mount_folder(const std::filesystem::path& root, MountOptions options) {
  std::lock_guard lock(impl_->mutex);
  return impl_->add_source(root, std::move(options), false, 0, false);
}

std::uint64_t Vfs::mount_archive(const std::filesystem::path& root, MountOptions options) {
  std::lock_guard lock(impl_->mutex);
  return impl_->add_source(root, std::move(options), true, 0, false);
}

void Vfs::add_pack_directory(const std::filesystem::path& directory, SourceKind kind) {
  std::lock_guard lock(impl_->mutex);
  impl_->pack_dirs.push_back(Impl::PackDirectory{directory, kind, false, false});
  // The scan result is not used: a directory that cannot be listed stays registered, without packs
  // for now.
  impl_->scan_pack_directory(impl_->pack_dirs.size() - 1);
}

void Vfs::rebuild_index() {
  std::lock_guard lock(impl_->mutex);
  impl_->rebuild_and_diff({});
}

std::shared_ptr<const VfsIndex> Vfs::snapshot() const { return impl_->load(); }

// Hashes the text to 64 bits and writes 16 hex digits, a fixed-length name fit for a directory.
// Changing the constants changes the keys, and copies already extracted would no longer be found.
std::string extract_cache_key(std::string_view text) {
  std::uint64_t h = 0x14650fb0739d0383ULL;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // The low digit comes out first, so filling runs from the right; a hash of 0x2A would give
  // fourteen zeros and then "2a".
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
    h >>= 4;
  }
  return out;
}

std::string_view version_string() { return "0.11.0"; }

}  // namespace tarvelo::core

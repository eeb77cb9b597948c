#pragma once
// Private state of the content file system.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "published.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::core {

class Vfs::Impl {
public:
    struct SourceSlot {
        std::uint64_t id = 0;
        std::shared_ptr<const Source> source;
        std::size_t pack_dir = 0;
        bool from_pack_dir = false;
        bool dirty = false;
        std::set<std::filesystem::path> changed;
        bool reopen = false;
        std::optional<FileStamp> pending_stamp;
        bool polled = false;
    };

    struct PackDirectory {
        std::filesystem::path path;
        SourceKind kind = SourceKind::base;
        bool dirty = false;
        bool polled = false;
    };

    std::mutex mutex;
    std::vector<SourceSlot> slots;
    std::vector<PackDirectory> pack_dirs;
    std::uint64_t next_source_id = 1;
    std::uint64_t next_mount_order = 0;
    std::uint64_t next_generation = 1;
    Published<const VfsIndex> index{std::make_shared<const VfsIndex>()};

    std::mutex changes_mutex;
    std::vector<VirtualPath> pending_changes;

    std::atomic<std::uint64_t> source_rescans{0};
    std::atomic<std::uint64_t> overflows{0};
    std::atomic<bool> watching{false};

    // Caller holds mutex.
    std::uint64_t add_source(const std::filesystem::path& root, MountOptions options, bool archive,
                             std::size_t pack_dir, bool from_pack_dir);
    // Caller holds mutex.
    void scan_pack_directory(std::size_t pack_dir);
    // Caller holds mutex.
    std::vector<VirtualPath> rebuild_and_diff(const std::set<std::string>& candidate_keys);

    std::shared_ptr<const VfsIndex> load() const { return index.load(); }
};

}  // namespace tarvelo::core

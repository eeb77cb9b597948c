#pragma once
// The published, immutable index: which source wins each path, and what each directory holds.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarvelo/core/source.h"
#include "tarvelo/core/virtual_path.h"

namespace tarvelo::core {

struct FileRef {
  const Source* source = nullptr;
  const SourceEntry* entry = nullptr;
};

struct VfsDirectory {
  std::string text;                   // spelling of one file below it; empty for the root
  std::vector<std::string> children;  // keys of files and sub-directories, sorted by bytes
};

struct VfsIndex {
  std::uint64_t generation = 0;
  std::vector<std::shared_ptr<const Source>> sources;  // ascending precedence; keeps the pointers below alive
  std::unordered_map<std::string, FileRef> files;
  std::unordered_map<std::string, std::vector<const Source*>> conflicts;  // holders, weakest first
  std::unordered_map<std::string, VfsDirectory> directories;
};

std::shared_ptr<const VfsIndex> build_vfs_index(std::vector<std::shared_ptr<const Source>> sources,
                                                std::uint64_t generation);

// Paths among the candidate keys whose winning copy differs between the two indexes, sorted by key.
std::vector<VirtualPath> diff_indexes(const VfsIndex* previous, const VfsIndex& next,
                                      const std::set<std::string>& candidate_keys);

}  // namespace tarvelo::core

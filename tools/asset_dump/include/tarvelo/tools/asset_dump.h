#pragma once
// tarvelo_asset_dump: how the content file system finds one asset of an installation and what
// the content readers make of it. Everything, errors included, goes to the given stream.

#include "tarvelo/renderer/models/content_search.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::tools {

inline constexpr int kAssetDumpOk = 0;
inline constexpr int kAssetDumpNotFound = 2;
inline constexpr int kAssetDumpUnreadable = 3;
inline constexpr int kAssetDumpUsage = 64;

struct AssetDumpOptions {
  std::optional<std::filesystem::path> root;
  std::optional<renderer::ContentKind> kind;  // set only for a valid --kind
  std::optional<std::filesystem::path> asset;
  std::optional<std::filesystem::path> sd;
  std::optional<std::filesystem::path> world;
  std::optional<std::string> route;
  std::optional<std::string> trainset;
  std::optional<std::string> lights;
};

// Options and their values in pairs; nothing when the command line is not accepted.
std::optional<AssetDumpOptions> parse_asset_dump_arguments(const std::vector<std::string>& args);
void print_asset_dump_usage(std::ostream& out);
// The whole program: parsing, mode choice and the report; returns the exit code.
int run_asset_dump(const std::vector<std::string>& args, std::ostream& out);

std::shared_ptr<core::Vfs> open_installation(const std::filesystem::path& root);
const char* asset_kind_name(uint32_t kind);
// A path as generic UTF-8 text, every '\' turned into '/'.
std::string generic_text(const std::filesystem::path& path);
void print_resolution(std::ostream& out, std::string_view label, const renderer::ContentSearchResult& result);
// One candidate: the folder joined with the name; nothing is tried when the join fails.
renderer::ContentSearchResult resolve_in_folder(const core::Vfs& vfs, renderer::ContentKind kind,
                                                const core::VirtualPath& folder, std::string_view name);

// The dumps; each writes its report and returns the exit code.
int dump_shape(std::ostream& out, const core::Vfs& vfs, const core::VirtualPath& shape);
int dump_shape_description(std::ostream& out, const core::Vfs& vfs, const renderer::SearchContext& context,
                           const std::filesystem::path& sd);
int dump_world(std::ostream& out, const core::Vfs& vfs, const std::string& route,
               const std::filesystem::path& world);
int dump_lights(std::ostream& out, const core::Vfs& vfs, const std::string& route);

}  // namespace tarvelo::tools

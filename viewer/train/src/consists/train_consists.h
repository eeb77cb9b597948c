#pragma once
// The consists behind the trains: the content's consist files, the view's own consist folder, the
// wagon definitions every car points into, and the numbers of the trains built.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/viewer/train/units/view_car.h"

namespace tarvelo::core {
class Vfs;
struct VfsListEntry;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

class TrainConsists {
 public:
  using WagonStore = std::vector<std::unique_ptr<formats::WagonDefinition>>;

  // Gathered from `vfs` once: the content's consist files, case-blind by their path after
  // "TRAINS/" (consist_path_less). None without content.
  const std::vector<std::string>& files(const core::Vfs* vfs);

  // The view's own consist folder, where a plain consist name is looked up first: the running
  // activity's, none before one runs.
  const std::optional<core::VirtualPath>& folder() const { return folder_; }
  void set_folder(std::optional<core::VirtualPath> folder) { folder_ = std::move(folder); }

  // The definitions of a new train's cars join those kept; a new world's replace them. Kept for as
  // long as the view, as cars point into them.
  void keep(WagonStore store) {
    for (auto& definition : store) definitions_.push_back(std::move(definition));
  }
  void replace(WagonStore store) { definitions_ = std::move(store); }

  // A train is built: each of its cars carries the train's number beside its own UiD.
  void number(std::vector<ViewCar>& cars) {
    ++trains_built_;
    for (ViewCar& car : cars)
      car.number = (car.uid & 0x3FFu) | (static_cast<std::uint32_t>(trains_built_) << 18);
  }
  std::int32_t trains_built() const { return trains_built_; }
  // The name of a consist the player placed, numbered in turn: "name #3".
  std::string placed_name(const std::string& name) { return name + " #" + std::to_string(++placed_); }
  std::uint64_t placed() const { return placed_; }

  // The seam by which tests give the list as though gathered.
  void set_files_for_tests(std::vector<std::string> files) {
    files_ = std::move(files);
    listed_ = true;
  }
  // The seam by which tests change a definition the cars point into.
  WagonStore& definitions_for_tests() { return definitions_; }

 private:
  // One entry of a consist folder's listing: a ".con" file is listed, a folder visited in turn, at
  // most 32 folders deep.
  void visit(const core::Vfs& vfs, const core::VfsListEntry& entry, int depth);

  static constexpr int kFolderDepth = 32;
  std::vector<std::string> files_;  // virtual paths, once listed
  bool listed_ = false;
  std::optional<core::VirtualPath> folder_;
  WagonStore definitions_;
  std::int32_t trains_built_ = 0;
  std::uint64_t placed_ = 0;
};

}  // namespace tarvelo::viewer

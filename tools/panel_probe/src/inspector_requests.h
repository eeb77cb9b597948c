#pragma once
// The panel probe's inspector requests: the demo's streamed world with models made without a
// GPU, the tree, a choice, the report, the materials' rows and edits, and the mod writer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::viewer {
class TrainView;
}  // namespace tarvelo::viewer

namespace tarvelo::tools {

class InspectorRequests {
 public:
  InspectorRequests(std::shared_ptr<core::Vfs> vfs, viewer::TrainView& view, std::filesystem::path root);
  ~InspectorRequests();
  // The answer of one of its requests; none for a request of another family.
  std::optional<std::string> answer(std::string_view line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::tools

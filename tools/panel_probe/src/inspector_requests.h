#pragma once
// The panel probe's inspector requests: the demo's streamed world with models made without a
// GPU, the tree, a choice, the report, the materials' rows and edits, and the mod writer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "request_family.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::viewer {
class TrainView;
}  // namespace tarvelo::viewer

namespace tarvelo::tools {

class InspectorRequests final : public RequestFamily {
 public:
  InspectorRequests(std::shared_ptr<core::Vfs> vfs, viewer::TrainView& view, std::filesystem::path root);
  ~InspectorRequests();
  std::optional<std::string> answer(std::string_view line, const std::vector<std::string_view>& f) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::tools

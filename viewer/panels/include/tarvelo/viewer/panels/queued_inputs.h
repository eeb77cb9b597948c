#pragma once
// Inputs that a test hook queues for a window's next frame: buttons by their whole label or by its
// visible part (before "##"), texts typed into an input by its "##" id, and Enter on an input.
// Each is used once, by the first widget that asks for it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::viewer {

struct QueuedInputs {
  std::vector<std::string> clicks;                         // button or item labels, untranslated
  std::vector<std::pair<std::string, std::string>> typed;  // input id, the whole new text
  std::vector<std::string> entered;                        // input ids

  bool empty() const { return clicks.empty() && typed.empty() && entered.empty(); }
  bool take_click(std::string_view label);
  std::optional<std::string> take_typed(std::string_view id);
  bool take_enter(std::string_view id);
};

}  // namespace tarvelo::viewer

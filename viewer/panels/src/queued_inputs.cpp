/*
 * Keeps inputs queued until a panel asks for them by label or id. Taking an input erases it, so
 * one queued entry acts once, and equal entries are used up one per call.
 */
#include "tarvelo/viewer/panels/queued_inputs.h"

#include <algorithm>

namespace tarvelo::viewer {

bool QueuedInputs::take_click(std::string_view label) {
  auto found = std::find(clicks.begin(), clicks.end(), label);
  // A driver sees only the label's visible part, before its "##" id.
  if (const std::size_t id = label.find("##"); found == clicks.end() && id != std::string_view::npos)
    found = std::find(clicks.begin(), clicks.end(), label.substr(0, id));
  // By now both searches have run: "Save##tape" looks for that whole text first, then for "Save".
  if (found == clicks.end()) return false;
  clicks.erase(found);
  return true;
}

std::optional<std::string> QueuedInputs::take_typed(std::string_view id) {
  const auto found = std::find_if(typed.begin(), typed.end(), [&](const auto& t) { return t.first == id; });
  if (found == typed.end()) return std::nullopt;
  // The text is moved out first, because erasing invalidates the iterator.
  std::string text = std::move(found->second);
  typed.erase(found);
  return text;
}

bool QueuedInputs::take_enter(std::string_view id) {
  const auto found = std::find(entered.begin(), entered.end(), id);
  if (found == entered.end()) return false;
  entered.erase(found);
  return true;
}

}  // namespace tarvelo::viewer

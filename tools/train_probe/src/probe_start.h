#pragma once
// The probe's requests about the start-up train, paths and the view's reports.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {
class TrainView;
}  // namespace tarvelo::viewer

namespace tarvelo::tools::train_probe {

// The answer, or none when the request is not one of these.
std::optional<std::string> answer_start_request(viewer::TrainView& view, std::string_view line,
                                                const std::vector<std::string_view>& fields);

}  // namespace tarvelo::tools::train_probe

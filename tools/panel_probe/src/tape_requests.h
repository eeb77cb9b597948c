#pragma once
// The panel probe's requests on the speed-recorder tape window, over the probe's interface
// context: the list, opening and reading a tape, its summary, line information, the line at an x
// value and the chart drawn at a size after queued inputs.

#include "tarvelo/viewer/panels/tape/tape_window.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "request_family.h"

namespace tarvelo::tools {

class TapeRequests final : public RequestFamily {
 public:
  TapeRequests() { window_.open = true; }
  // None when the request is not one of these.
  std::optional<std::string> answer(std::string_view line,
                                    const std::vector<std::string_view>& fields) override;

 private:
  std::string lines() const;
  std::string paper(float width, float height);

  viewer::TapeWindow window_;
  viewer::PaperInput input_;
  bool queued_ = false;
};

}  // namespace tarvelo::tools

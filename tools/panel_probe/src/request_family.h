#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// The requests of one window beside the track control panel's: the probe asks each family in turn.
class RequestFamily {
 public:
  virtual ~RequestFamily() = default;
  // None when the request is not one of this family's.
  virtual std::optional<std::string> answer(std::string_view line,
                                            const std::vector<std::string_view>& fields) = 0;
};

}  // namespace tarvelo::tools

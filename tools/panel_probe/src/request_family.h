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

// The rest of the line after `skip` fields, without its trailing blanks.
inline std::string rest_of(std::string_view line, std::size_t skip) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < skip; ++i) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return {};
    at = line.find_first_of(" \t", at);
    if (at == std::string_view::npos) return {};
  }
  at = line.find_first_not_of(" \t", at);
  if (at == std::string_view::npos) return {};
  std::string out(line.substr(at));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace tarvelo::tools

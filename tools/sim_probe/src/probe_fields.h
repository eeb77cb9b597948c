#pragma once
// Reading a request's fields and writing an answer's, the same way for every command.

#include "tarvelo/simulation/track/world_pose.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// The fields of a request line, split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_fields(std::string_view line);

class ProbeArgs {
 public:
  explicit ProbeArgs(std::vector<std::string_view> fields) : fields_(std::move(fields)) {}

  size_t size() const { return fields_.size(); }
  // Each getter gives nothing when the field is missing or does not read whole.
  std::optional<uint32_t> u32(size_t i) const;
  std::optional<int32_t> i32(size_t i) const;
  std::optional<uint64_t> u64(size_t i) const;
  std::optional<double> number(size_t i) const;  // "nan" and "inf" too
  std::optional<bool> flag(size_t i) const;      // 0 or 1
  std::string_view text(size_t i) const;         // empty when missing
  // NODE OFFSET FACING from field i on.
  struct Place {
    uint32_t node;
    double offset;
    bool forward;
  };
  std::optional<Place> place(size_t i) const;

 private:
  std::vector<std::string_view> fields_;
};

class ProbeLine {
 public:
  ProbeLine& add(std::string_view text);
  ProbeLine& add(uint64_t value);
  ProbeLine& add(int64_t value);
  ProbeLine& add(uint32_t value) { return add(uint64_t{value}); }
  ProbeLine& add(int32_t value) { return add(int64_t{value}); }
  ProbeLine& add(bool value) { return add(std::string_view(value ? "1" : "0")); }
  ProbeLine& add(double value);  // %.6f
  ProbeLine& add_fixed(double value, int decimals);
  ProbeLine& add(float value) { return add(double{value}); }
  ProbeLine& add(const simulation::WorldPose& pose);
  // A field of colon-joined parts, as " A:B:C".
  template <typename... Parts>
  ProbeLine& joined(const Parts&... parts) {
    ProbeLine inner;
    (inner.add(parts), ...);
    std::string text = inner.str();
    for (char& c : text) {
      if (c == ' ') c = ':';
    }
    return add(std::string_view(text));
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Reads a train description a line at a time: `line` gets the fields of each line that has any and
// says whether it understood them; the first it does not is named on `err` and ends the reading.
// Gives the probe's exit code.
int read_probe_file(const std::string& path, std::ostream& err,
                    const std::function<bool(const ProbeArgs&, std::string_view word)>& line);

inline constexpr std::string_view kNone = "none";
inline constexpr std::string_view kOk = "ok";

}  // namespace tarvelo::tools

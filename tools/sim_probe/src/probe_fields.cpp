/*
 * Turns text into typed fields and values back into one answer line, so that commands and file
 * readers share one syntax. split_fields cuts a line into views, ProbeArgs reads them by index and
 * gives nothing for a bad field, and ProbeLine joins the results with single blanks. The views own
 * no text, so the line they were cut from must outlive the ProbeArgs.
 */
#include "probe_fields.h"

#include "tarvelo/formats/text/token_numbers.h"
#include "tarvelo/tools/sim_probe.h"

#include <charconv>
#include <fstream>
#include <ostream>

namespace tarvelo::tools {

int read_probe_file(const std::string& path, std::ostream& err,
                    const std::function<bool(const ProbeArgs&, std::string_view word)>& line) {
  std::ifstream file(path);
  if (!file) {
    err << path << ": cannot be read\n";
    return kSimProbeLoadFailed;
  }
  std::string text;
  // Empty lines are skipped but still counted, so the number in the message is the line's place in
  // the file.
  for (size_t number = 1; std::getline(file, text); ++number) {
    std::vector<std::string_view> fields = split_fields(text);
    if (fields.empty()) continue;
    // Copied out before the fields are moved away. The view points into text, not into the vector,
    // and holds until the next getline.
    const std::string_view word = fields[0];
    if (!line(ProbeArgs{std::move(fields)}, word)) {
      err << path << ":" << number << ": not understood: " << text << '\n';
      return kSimProbeLoadFailed;
    }
  }
  return kSimProbeOk;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Blanks at the end of a line leave start at the end with nothing read; the test keeps that
    // from becoming an empty field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::optional<uint32_t> ProbeArgs::u32(size_t i) const {
  if (i >= fields_.size()) return std::nullopt;
  return formats::parse_uint32(fields_[i]);
}

std::optional<int32_t> ProbeArgs::i32(size_t i) const {
  if (i >= fields_.size()) return std::nullopt;
  return formats::parse_int32(fields_[i]);
}

std::optional<uint64_t> ProbeArgs::u64(size_t i) const {
  if (i >= fields_.size()) return std::nullopt;
  const std::string_view f = fields_[i];
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), value);
  // The whole field must be used up: "12x" stops early and is refused, as are "-1" and a value
  // beyond 64 bits.
  if (f.empty() || error != std::errc() || end != f.data() + f.size()) return std::nullopt;
  return value;
}

std::optional<double> ProbeArgs::number(size_t i) const {
  if (i >= fields_.size() || fields_[i].empty()) return std::nullopt;
  return formats::parse_whole_double(fields_[i]);
}

std::string_view ProbeArgs::text(size_t i) const {
  return i < fields_.size() ? fields_[i] : std::string_view();
}

std::optional<bool> ProbeArgs::flag(size_t i) const {
  if (i >= fields_.size()) return std::nullopt;
  if (fields_[i] == "1") return true;
  if (fields_[i] == "0") return false;
  return std::nullopt;
}

std::optional<ProbeArgs::Place> ProbeArgs::place(size_t i) const {
  const auto node = u32(i);
  const auto offset = number(i + 1);
  const auto forward = flag(i + 2);
  if (!node || !offset || !forward) return std::nullopt;
  return Place{*node, *offset, *forward};
}

ProbeLine& ProbeLine::add(std::string_view text) {
  // No blank goes before the first field, so an answer never starts with one.
  if (!text_.empty()) text_ += ' ';
  text_ += text;
  return *this;
}

ProbeLine& ProbeLine::add(uint64_t value) { return add(std::string_view(std::to_string(value))); }
ProbeLine& ProbeLine::add(int64_t value) { return add(std::string_view(std::to_string(value))); }

ProbeLine& ProbeLine::add(double value) { return add_fixed(value, 6); }

ProbeLine& ProbeLine::add_fixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so sign, point and nine decimals still
  // fit.
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return add(error == std::errc() ? std::string_view(buffer, static_cast<size_t>(end - buffer)) : "nan");
}

ProbeLine& ProbeLine::add(const simulation::WorldPose& p) {
  return add(p.tile_x).add(p.tile_z).add(p.x).add(p.y).add(p.z).add(p.heading).add(p.slope).add(p.curved);
}

}  // namespace tarvelo::tools

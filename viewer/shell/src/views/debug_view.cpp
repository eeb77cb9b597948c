/*
 * Reads and writes debug views as small text files of "key = value" lines. Loading runs the whole
 * file through ViewFields, which splits it into a map, and parse_debug_view then picks out typed
 * values by key. Saving goes the other way through debug_view_text. Parsing itself does not fail:
 * gaps become empty texts or zeros, and load_debug_view alone decides whether enough is there to
 * use. Names typed by the user are turned into paths separately, before any file is opened.
 */
#include "tarvelo/viewer/shell/views/debug_view.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {
namespace fs = std::filesystem;

namespace {

// Carriage returns count as blanks, so files with CRLF line ends read the same. A text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The ten significant digits of the file, shortest form, whatever the locale.
std::string number_text(double value) {
  // Ten digits with sign, point and exponent stay far below 64 characters. One third is written
  // 0.3333333333, and 2048.0 as 2048.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  return std::string(buffer, result.ptr);
}

// The fields of a view file by key, in whatever order they stand. When a key occurs twice the
// later line wins.
class ViewFields {
 public:
  explicit ViewFields(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a line break still counts; at then lands past the end and stops the
      // loop.
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      at = end + 1;
      // The test looks at the untrimmed line, so only a # in the first column marks a comment.
      if (line.empty() || line.front() == '#') continue;
      // The first equals sign splits the line, so a path that contains another one keeps it in the
      // value.
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      fields_[std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
    }
  }

  std::string text(const char* key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? std::string() : it->second;
  }
  // A missing key, a value without a leading number and one out of range all read as 0.
  double number(const char* key) const {
    const auto it = fields_.find(key);
    if (it == fields_.end()) return 0;
    const double value = formats::c_strtod(it->second);
    return std::isfinite(value) ? value : 0;
  }
  // Going through double loses nothing, as it holds each 32-bit integer exactly.
  std::int32_t integer(const char* key) const { return formats::saturate_to_i32(number(key)); }
  float real(const char* key) const { return formats::narrow_to_float(number(key)); }
  // Flags are numbers in the file: a word such as "true" has no leading number and reads as false.
  bool flag(const char* key) const { return number(key) != 0; }

 private:
  // The transparent comparison lets find take a plain C string without building a std::string for
  // it.
  std::map<std::string, std::string, std::less<>> fields_;
};

}  // namespace

fs::path debug_views_folder() { return settings_folder_cached() / "debug_views"; }

// "last" is reserved for the latest save, and a name with a folder in it is used untouched.
// Otherwise an existing file in the working directory comes first, then the views folder: "yard"
// becomes yard.view there, while "yard.old" keeps its own extension.
fs::path find_debug_view_in(std::string_view name, const fs::path& folder) {
  if (name == "last") return folder / "last.view";
  const fs::path given{std::string(name)};
  if (given.has_parent_path() || given.has_root_path()) return given;
  // A name whose existence cannot be told (a folder we may not read) is taken as given, so the
  // message names what was typed.
  std::error_code ec;
  // The link itself is examined, so a link whose target is gone still counts as an existing name.
  const fs::file_status status = fs::symlink_status(given, ec);
  if (fs::exists(status) || (ec && status.type() != fs::file_type::not_found)) return given;
  fs::path in_folder = folder / given;
  if (!given.has_extension()) in_folder += ".view";
  return in_folder;
}

fs::path find_debug_view(std::string_view name) { return find_debug_view_in(name, debug_views_folder()); }

// Keys here must match those debug_view_text writes; a key that differs would silently read as
// empty or 0.
DebugView parse_debug_view(std::string_view text) {
  const ViewFields f(text);
  DebugView view;
  view.root = f.text("root");
  view.mode = f.text("mode");
  view.content = f.text("content");
  view.tile_x = f.integer("tile_x");
  view.tile_z = f.integer("tile_z");
  view.x = f.number("x");
  view.y = f.number("y");
  view.z = f.number("z");
  view.target_x = f.number("target_x");
  view.target_y = f.number("target_y");
  view.target_z = f.number("target_z");
  view.yaw = f.real("yaw");
  view.pitch = f.real("pitch");
  view.distance = f.real("distance");
  view.fly = f.flag("fly");
  view.time_of_day = f.integer("time_of_day");
  view.season = f.integer("season");
  view.weather = f.integer("weather");
  view.experimental = f.flag("experimental");
  return view;
}

// The first line is a comment for people, with the command that opens the view; the parser skips
// it.
std::string debug_view_text(const DebugView& view, std::string_view file_name) {
  std::string text = "# Tarvelo viewer debug view: tarvelo_viewer --window --view ";
  text += file_name;
  text += "\n";
  auto line = [&text](const char* key, const std::string& value) {
    text += std::string(key) + " = " + value + "\n";
  };
  line("root", view.root);
  line("mode", view.mode);
  line("content", view.content);
  line("tile_x", std::to_string(view.tile_x));
  line("tile_z", std::to_string(view.tile_z));
  line("x", number_text(view.x));
  line("y", number_text(view.y));
  line("z", number_text(view.z));
  line("target_x", number_text(view.target_x));
  line("target_y", number_text(view.target_y));
  line("target_z", number_text(view.target_z));
  // The floats pass through number_text as well: nine significant digits already restore a float
  // exactly, and ten are written.
  line("yaw", number_text(view.yaw));
  line("pitch", number_text(view.pitch));
  line("distance", number_text(view.distance));
  line("fly", view.fly ? "1" : "0");
  line("time_of_day", std::to_string(view.time_of_day));
  line("season", std::to_string(view.season));
  line("weather", std::to_string(view.weather));
  line("experimental", view.experimental ? "1" : "0");
  return text;
}

std::optional<DebugView> load_debug_view(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return std::nullopt;
  }
  DebugView view =
      parse_debug_view(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // An empty root is accepted, since the launcher can locate the content without it.
  if (view.mode.empty() || view.content.empty()) {
    error = path.string() + ": mode or content missing";
    return std::nullopt;
  }
  return view;
}

bool save_debug_view(const fs::path& path, const DebugView& view, std::string& error) {
  std::error_code ec;
  // The error code is not looked at here, because a folder that could not be made shows up when
  // the file fails to open.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const std::string text = debug_view_text(view, path.filename().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Without the flush a full disk could go unnoticed, as the buffered bytes would be written only
  // in the destructor, after the check.
  if (out) out.flush();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace tarvelo::viewer

// Consists: the view's own consist folder, a consist file given by its full path, and the
// content's consist folders.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {
namespace {

bool ends_with_con(std::string_view name) {
  if (name.size() <= 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".con";
}

// A drive letter with its colon and separator, or what the platform calls absolute.
bool is_full_path(std::string_view text) {
  if (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
      (text[2] == '\\' || text[2] == '/'))
    return true;
  return std::filesystem::path(std::u8string(text.begin(), text.end())).is_absolute();
}

// The whole file, or why not (a folder, or a file that cannot be opened or read).
std::optional<std::string> read_disk_file(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = "is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<formats::ConsistDefinition> TrainModel::load_consist(std::string_view name) const {
  const std::optional<core::VirtualPath>& consist_folder = consists.folder();
  if (!consist_folder || name.empty() || name.find_first_of("/\\") != std::string_view::npos || !route.vfs())
    return std::nullopt;
  const std::string stem(ends_with_con(name) ? name.substr(0, name.size() - 4) : name);
  const auto file = consist_folder->join(stem + ".con");
  if (!file || !route.vfs()->exists(*file)) return std::nullopt;
  std::string error;
  const auto bytes = route.vfs()->read(*file, &error);
  if (!bytes) {
    formats::ConsistDefinition failed;
    failed.name = stem;
    failed.max_velocity = 0;
    failed.durability = 1.0f;
    failed.error = error;
    return failed;
  }
  formats::ConsistDefinition consist = formats::parse_consist(*bytes);
  if (consist.name.empty()) consist.name = stem;
  return consist;
}

std::string TrainModel::make_unit_from_consist(std::string_view text, Unit& unit, WagonStore& store) {
  std::optional<formats::ConsistDefinition> consist;
  if (is_full_path(text)) {
    const std::filesystem::path file(std::u8string(text.begin(), text.end()));
    std::error_code ec;
    // A missing file falls through to the name lookups below; anything else that is there but
    // cannot be read as a file is that file's error.
    if (std::filesystem::exists(file, ec)) {
      std::string error;
      const auto bytes = read_disk_file(file, error);
      if (!bytes) return "consist '" + std::string(text) + "': " + error;
      consist = formats::parse_consist(*bytes);
      if (consist->name.empty()) {
        const std::u8string stem = file.stem().u8string();
        consist->name.assign(stem.begin(), stem.end());
      }
    }
  }
  if (!consist) consist = load_consist(text);
  if (!consist) {
    if (!route.vfs()) return "consist '" + std::string(text) + "': no content";
    consist = formats::load_consist(*route.vfs(), text);
  }
  if (!consist->error.empty()) return "consist '" + std::string(text) + "': " + consist->error;
  return build_unit_cars(consist->name, consist->entries, unit, store);
}

std::string TrainModel::build_unit_cars(const std::string& name,
                                        const std::vector<formats::ConsistDefinition::Entry>& entries,
                                        Unit& unit, WagonStore& store) {
  return build_cars(name, entries, unit, store, {});
}

}  // namespace tarvelo::viewer

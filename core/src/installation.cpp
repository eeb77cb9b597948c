/*
 * Finds the installation folder, reads its tarvelo.ini and mounts what that names into a Vfs.
 * find_installation_root climbs from a start path to the first folder that holds a known
 * sub-folder. The ini text is parsed over a set of defaults, so absent settings keep theirs.
 * mount_installation then takes that config, looks up its names without regard to case and mounts
 * them in a fixed order, with one index rebuild at the end.
 */
#include "tarvelo/core/installation.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tarvelo/core/decimal.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::core {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_directory_following_links(const fs::path& p) {
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as no directory instead of
  // throwing.
  return fs::is_directory(p, ec);
}

// A name from tarvelo.ini must name one child of its folder, nothing else.
bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  return is_valid_utf8(name);
}

void log(const std::string& line) { std::fprintf(stderr, "vfs: %s\n", line.c_str()); }

}  // namespace

std::optional<fs::path> find_child_nocase(const fs::path& directory, std::string_view name) {
  fs::path direct;
  try {
    direct = directory / utf8_to_path(name);
  } catch (const Utf8ConversionError&) {
    return std::nullopt;
  }
  std::error_code ec;
  // An exact spelling wins without listing the folder. symlink_status does not follow links, so a
  // link whose target is gone is found as well.
  if (fs::exists(fs::symlink_status(direct, ec))) return direct;
  const std::string wanted = to_lower_utf8(name);
  fs::directory_iterator it(directory, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    // If several names differ only in case, the first one the listing yields is taken, and that
    // order is unspecified.
    if (to_lower_utf8(it->path().filename().native()) == wanted) return it->path();
  }
  return std::nullopt;
}

std::optional<fs::path> find_installation_root(const fs::path& start) {
  if (start.empty()) return std::nullopt;
  std::error_code ec;
  fs::path current = fs::absolute(start, ec);
  if (ec) current = start;
  current = current.lexically_normal();
  // A trailing slash leaves an empty last name: "/games/rts/" becomes "/games/rts", so that the
  // first step up really leaves the folder. The bare root has no relative part and stays as it is.
  if (current.has_relative_path() && current.filename().empty()) current = current.parent_path();
  for (;;) {
    for (const char* name : {"ROUTES", "TRAINS", "GLOBAL", "PACKS"}) {
      if (const auto child = find_child_nocase(current, name); child && is_directory_following_links(*child))
        return current;
    }
    const fs::path parent = current.parent_path();
    // The parent of the file-system root is the root itself, which ends the climb.
    if (parent.empty() || parent == current) return std::nullopt;
    current = parent;
  }
}

VfsConfig default_vfs_config() {
  VfsConfig c;
  c.folders = {"ROUTES", "TRAINS", "GLOBAL", "SOUND", "GUI"};
  return c;
}

bool parse_bool_setting(std::string_view text) {
  const std::string v = to_lower_utf8(trim(text));
  // Any other text, an empty value included, means off.
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::vector<std::string> split_folder_list(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const auto piece =
        trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Empty pieces are dropped: "ROUTES,, GUI ," gives ROUTES and GUI.
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

VfsConfig parse_vfs_config(std::string_view text) {
  VfsConfig config = default_vfs_config();
  // The map sorts mods by number, whatever their order in the file: "10 = B", "2 = A" and a bare
  // "C" come out as A, B, C, since C gets an automatic key from 1000000 up.
  std::map<std::int64_t, std::string> mods;
  std::int64_t next_auto = 1000000;
  std::string section;
  bool first = true;
  while (!text.empty() || first) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // A byte order mark left in place would keep a section header on the first line from being
    // recognised.
    if (first && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    first = false;
    // A semicolon starts a comment even within a value, so a name that contains one is cut short.
    if (const auto semicolon = line.find(';'); semicolon != std::string_view::npos)
      line = line.substr(0, semicolon);
    line = trim(line);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = to_lower_utf8(trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const auto eq = line.find('=');
    const bool has_value = eq != std::string_view::npos;
    const std::string key = has_value ? to_lower_utf8(trim(line.substr(0, eq))) : std::string();
    const std::string_view value = has_value ? trim(line.substr(eq + 1)) : std::string_view();
    if (section == "vfs") {
      if (!has_value) continue;
      if (key == "folders") {
        // Replaces the default list as a whole; an empty value leaves no folders to mount.
        config.folders = split_folder_list(value);
      } else if (key == "hotreload") {
        config.hotreload = parse_bool_setting(value);
      } else if (key == "reconcileseconds") {
        // A value that does not start with a number keeps the earlier setting.
        if (const auto n = parse_leading_int32(value)) config.reconcileseconds = *n;
      } else if (key == "outsidelinks") {
        config.outside_links = parse_bool_setting(value);
      }
    } else if (section == "mods") {
      if (!has_value) {
        mods[next_auto++] = std::string(line);
        continue;
      }
      if (value.empty()) continue;
      const auto n = parse_leading_int32(key);
      // A key without a leading number takes the next automatic slot. When two lines share a
      // number, the later one replaces the earlier.
      mods[n ? *n : next_auto] = std::string(value);
      ++next_auto;
    }
  }
  for (auto& [priority, name] : mods) config.mods.push_back(std::move(name));
  return config;
}

VfsConfig read_vfs_config(const fs::path& root) {
  std::ifstream in(root / "tarvelo.ini", std::ios::binary);
  if (!in) return default_vfs_config();
  std::ostringstream text;
  text << in.rdbuf();
  return parse_vfs_config(text.str());
}

void mount_installation(Vfs& vfs, const fs::path& root, const VfsConfig& config) {
  const auto packs = find_child_nocase(root, "PACKS");
  if (packs) {
    if (const auto base = find_child_nocase(*packs, "base")) vfs.add_pack_directory(*base, SourceKind::base);
  }
  for (const auto& name : config.folders) {
    // The parser keeps names as written, so this check is what stops "../x" from leading out of
    // the root.
    if (!is_plain_name(name)) {
      log("tarvelo.ini: folder name refused: " + name);
      continue;
    }
    const auto folder = find_child_nocase(root, name);
    if (!folder) continue;
    MountOptions options;
    options.kind = SourceKind::folder;
    // Links are bounded by the whole installation, not by this folder, so one from ROUTES into
    // GLOBAL is followed.
    options.links = {root, config.outside_links};
    std::string own_name;
    try {
      own_name = to_generic_utf8(folder->filename());
    } catch (const Utf8ConversionError&) {
    }
    // The mount point takes the spelling on disk: "routes" in the ini mounts as ROUTES if the
    // folder is called that.
    options.mount_point = VirtualPath::parse(own_name).value_or(VirtualPath{});
    vfs.mount_folder(*folder, std::move(options));
  }
  if (packs) {
    if (const auto patch = find_child_nocase(*packs, "patch"))
      vfs.add_pack_directory(*patch, SourceKind::patch);
  }
  const auto mods_dir = find_child_nocase(root, "MODS_TARVELO");
  std::int32_t number = 0;
  for (const auto& name : config.mods) {
    // Counted before the checks, so a refused or missing mod leaves a gap: if the second of three
    // is missing, the third still gets priority 3.
    ++number;
    if (!is_plain_name(name)) {
      log("tarvelo.ini: mod name refused: " + name);
      continue;
    }
    const auto mod = mods_dir ? find_child_nocase(*mods_dir, name) : std::nullopt;
    if (!mod) {
      log("mod not found: " + name);
      continue;
    }
    MountOptions options;
    options.kind = SourceKind::mod;
    options.priority = number;
    options.name = name;
    options.links = {root, config.outside_links};
    if (is_directory_following_links(*mod)) {
      vfs.mount_folder(*mod, std::move(options));
    } else {
      // Anything that is not a directory is taken to be an archive.
      vfs.mount_archive(*mod, std::move(options));
    }
  }
  vfs.rebuild_index();
}

}  // namespace tarvelo::core

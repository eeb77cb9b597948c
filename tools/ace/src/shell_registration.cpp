/*
 * Ties .ace files to the program on a freedesktop.org desktop, for the current user, and undoes it
 * again. Registration writes a MIME type description and the desktop entries, then edits
 * mimeapps.list in memory through a small line editor and writes it back; unregistration removes
 * the files and reverses the edits. The two halves share the constants below, and a former default
 * is carried between them in a group of its own inside mimeapps.list. Both end by having the
 * desktop's caches rebuilt, which must follow the file changes.
 */
#include "tarvelo/ace_tool/shell_registration.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "tarvelo/platform/shell_open.h"
#include "tarvelo/platform/user_folders.h"

namespace tarvelo::tools {
namespace fs = std::filesystem;

namespace {

constexpr const char* kMimeType = "image/x-tarvelo-ace";
constexpr const char* kMainEntry = "tarvelo-ace.desktop";
constexpr const char* kDefaults = "Default Applications";
constexpr const char* kAdded = "Added Associations";
constexpr const char* kPrevious = "X-Tarvelo Previous";

// The desktop entries besides the main one: file name, menu text, verb, MIME types.
struct VerbEntry {
  const char* file;
  const char* name;
  const char* verb;
  const char* mime;
};
constexpr VerbEntry kVerbEntries[] = {
    {"tarvelo-ace-png-toace.desktop", "Преобразовать в ACE (Tarvelo)", "to-ace", "image/png;"},
    {"tarvelo-ace-folder-toace.desktop", "Все PNG папки в ACE (Tarvelo)", "to-ace", "inode/directory;"},
    {"tarvelo-ace-folder-topng.desktop", "Все ACE папки в PNG (Tarvelo)", "to-png", "inode/directory;"},
};

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool write_text(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // the old file in one step.
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Closing flushes the buffer, so a write error such as a full disk shows up in the test that
    // follows and the target stays as it was.
    out.close();
    if (!out) return false;
  }
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A missing file gives an empty string, from which the editor below starts with no lines.
  text << in.rdbuf();
  return text.str();
}

// A small editor for mimeapps.list that keeps every line it does not change.
class KeyFile {
 public:
  explicit KeyFile(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    lines_.clear();
    while (std::getline(in, line)) lines_.push_back(line);
  }
  std::string text() const {
    // Blank lines at the end are dropped, so removing a last group leaves no trace of the blank
    // line that was put before it.
    std::size_t end = lines_.size();
    while (end > 0 && lines_[end - 1].empty()) --end;
    std::string out;
    for (std::size_t i = 0; i < end; ++i) out += lines_[i] + "\n";
    return out;
  }
  bool has_group(const std::string& group) const {
    for (const std::string& line : lines_)
      if (line == "[" + group + "]") return true;
    return false;
  }
  bool group_is_empty(const std::string& group) const {
    const auto [begin, end] = group_range(group);
    for (std::size_t i = begin; i < end; ++i)
      if (!lines_[i].empty()) return false;
    return true;
  }
  std::optional<std::string> get(const std::string& group, const std::string& key) const {
    const auto [begin, end] = group_range(group);
    for (std::size_t i = begin; i < end; ++i)
      if (key_of(lines_[i]) == key) return lines_[i].substr(key.size() + 1);
    return std::nullopt;
  }
  void set(const std::string& group, const std::string& key, const std::string& value) {
    auto [begin, end] = group_range(group);
    // An empty range cannot tell a missing group from an empty one that stands last, so the header
    // is looked up separately.
    if (!has_group(group)) {
      if (!lines_.empty() && !lines_.back().empty()) lines_.push_back("");
      lines_.push_back("[" + group + "]");
      begin = end = lines_.size();
    }
    for (std::size_t i = begin; i < end; ++i) {
      if (key_of(lines_[i]) == key) {
        lines_[i] = key + "=" + value;
        return;
      }
    }
    // A new key goes before the blank lines that close the group, which keeps the gap to the next
    // header.
    std::size_t at = end;
    while (at > begin && lines_[at - 1].empty()) --at;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), key + "=" + value);
  }
  void remove(const std::string& group, const std::string& key) {
    const auto [begin, end] = group_range(group);
    for (std::size_t i = begin; i < end; ++i) {
      if (key_of(lines_[i]) == key) {
        lines_.erase(lines_.begin() + std::ptrdiff_t(i));
        return;
      }
    }
  }
  void remove_group(const std::string& group) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i] != "[" + group + "]") continue;
      // The range ends at the next header, so blank lines after the group go with it.
      const auto end = group_range(group).second;
      lines_.erase(lines_.begin() + std::ptrdiff_t(i), lines_.begin() + std::ptrdiff_t(end));
      return;
    }
  }

 private:
  static std::string key_of(const std::string& line) {
    const auto eq = line.find('=');
    // Comments, headers and lines without = yield an empty name and so match no real key.
    if (eq == std::string::npos || line.empty() || line[0] == '#' || line[0] == '[') return {};
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
  }
  // Lines of the group's body: [begin, end); an empty range at the end when the group is missing.
  std::pair<std::size_t, std::size_t> group_range(const std::string& group) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i] != "[" + group + "]") continue;
      std::size_t end = i + 1;
      while (end < lines_.size() && (lines_[end].empty() || lines_[end][0] != '[')) ++end;
      return {i + 1, end};
    }
    return {lines_.size(), lines_.size()};
  }
  std::vector<std::string> lines_;
};

// Adds or drops one desktop file in a semicolon-separated list.
std::string with_entry(const std::string& list, const std::string& entry, bool present) {
  // The entry is first dropped wherever it stands and then put in front: adding b to "a;b;c" gives
  // "b;a;c;", and adding it again changes nothing.
  std::string out;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ';'))
    if (!item.empty() && item != entry) out += item + ";";
  if (present) out = entry + ";" + out;
  return out;
}

std::string desktop_entry(const std::string& name, const std::string& exec, const std::string& mime,
                          bool terminal, const std::string& extra) {
  // The extra text comes last because it may open a group of its own, and keys written after it
  // would belong to that group.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nMimeType=" + mime +
         "\nTerminal=" + (terminal ? "true" : "false") + "\nNoDisplay=true\n" + extra;
}

void notify_desktop(const fs::path& data) {
  platform::run_quietly("update-mime-database", {(data / "mime").string()});
  platform::run_quietly("update-desktop-database", {(data / "applications").string()});
}

}  // namespace

fs::path user_data_folder() { return platform::user_data_folder(); }

std::string desktop_exec_argument(const std::string& argument) {
  // Inside quotes the Exec format reserves " ` $ and \; the key-file layer then doubles every backslash,
  // and % starts a field code.
  std::string quoted = "\"";
  // A quote in the path becomes \" here and \\" after the second loop; a backslash ends up as
  // four, and % as %%.
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  // This pass must come second, as it also doubles the backslashes added above.
  std::string escaped;
  for (char c : quoted) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// Nothing is written when the data folder is unknown or the path is refused. After that each step
// is attempted even if an earlier write reported failure, so a false result can leave part of the
// registration in place.
bool register_shell(const fs::path& program) {
  const fs::path data = user_data_folder();
  if (data.empty()) return false;
  const std::string path = program.string();
  // A control character would end the Exec line early and let the rest become keys of their own.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  const std::string q = desktop_exec_argument(path);
  bool ok = true;

  ok &= write_text(data / "mime" / "packages" / "tarvelo-ace.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "  <mime-type type=\"" +
                       std::string(kMimeType) +
                       "\">\n"
                       "    <comment>Текстура ACE (MSTS / RTS)</comment>\n"
                       "    <glob pattern=\"*.ace\" weight=\"60\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n");
  const fs::path apps = data / "applications";
  ok &= write_text(apps / kMainEntry,
                   desktop_entry("Открыть как PNG", q + " %f", std::string(kMimeType) + ";", false,
                                 "Comment=Текстура ACE (MSTS / RTS)\nActions=tarvelo-topng;\n\n"
                                 "[Desktop Action tarvelo-topng]\nName=Преобразовать в PNG (Tarvelo)\nExec=" +
                                     q + " to-png %f\n"));
  for (const VerbEntry& entry : kVerbEntries)
    ok &= write_text(apps / entry.file,
                     desktop_entry(entry.name, q + " " + entry.verb + " %f", entry.mime, true, ""));

  // The default for .ace; a former default of another program is remembered once, for unregistering.
  const fs::path list = apps / "mimeapps.list";
  KeyFile keys(read_text(list));
  const auto former = keys.get(kDefaults, kMimeType);
  // Our own entry is not remembered, or unregistering would restore it, and a name already
  // recorded is not replaced.
  if (former && !former->empty() && *former != kMainEntry && !keys.get(kPrevious, kMimeType))
    keys.set(kPrevious, kMimeType, *former);
  keys.set(kDefaults, kMimeType, kMainEntry);
  keys.set(kAdded, kMimeType, with_entry(keys.get(kAdded, kMimeType).value_or(""), kMainEntry, true));
  ok &= write_text(list, keys.text());

  notify_desktop(data);
  return ok;
}

void unregister_shell() {
  const fs::path data = user_data_folder();
  if (data.empty()) return;
  const fs::path apps = data / "applications";
  // The error code overloads ignore files that are already gone, so a partial registration can be
  // undone too.
  std::error_code ec;
  fs::remove(apps / kMainEntry, ec);
  for (const VerbEntry& entry : kVerbEntries) fs::remove(apps / entry.file, ec);
  fs::remove(data / "mime" / "packages" / "tarvelo-ace.xml", ec);

  const fs::path list = apps / "mimeapps.list";
  // Without a list there is nothing to undo, and none is created.
  if (fs::exists(list, ec)) {
    KeyFile keys(read_text(list));
    // The default is touched only while it is still ours; a program chosen later keeps it.
    if (keys.get(kDefaults, kMimeType) == std::optional<std::string>(kMainEntry)) {
      if (const auto previous = keys.get(kPrevious, kMimeType))
        keys.set(kDefaults, kMimeType, *previous);
      else
        keys.remove(kDefaults, kMimeType);
    }
    // The remembered name has been read by now, so its group can go.
    keys.remove_group(kPrevious);
    if (const auto added = keys.get(kAdded, kMimeType)) {
      const std::string rest = with_entry(*added, kMainEntry, false);
      if (rest.empty())
        keys.remove(kAdded, kMimeType);
      else
        keys.set(kAdded, kMimeType, rest);
      // The group goes only when no other association is left in it.
      if (keys.group_is_empty(kAdded)) keys.remove_group(kAdded);
    }
    write_text(list, keys.text());
  }
  notify_desktop(data);
}

}  // namespace tarvelo::tools

/*
 * Reads the text form of a Wine registry hive and answers lookups of string values in it. load
 * checks the file and hands its text to parse, which fills a map from lowered key path to the
 * values in file order; string_value then finds a value, redirects the key for the 32-bit view and
 * expands percent names. Keys go through the same key_path and lowered steps when stored and when
 * looked up, so the two must stay in step. prefix_native_path stands apart: it turns a Windows
 * path into a path on disk below the prefix.
 */
#include "tarvelo/platform/machine_registry.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarvelo::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr std::size_t kLargestFile = 256u << 20;  // a machine hive is some megabytes

// Folds ASCII letters only; other characters must match exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string lowered(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = lower(c);
  return out;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A key path as the hive stores it: backslashes, none at either end.
std::u16string key_path(std::u16string_view key) {
  // Example: /Software/Fonts/ becomes Software\Fonts.
  std::u16string out;
  for (char16_t c : key) out.push_back(c == u'/' ? u'\\' : c);
  while (!out.empty() && out.front() == u'\\') out.erase(out.begin());
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text from `at` up to the unescaped `delim`, with the hive's escapes undone (\\, \", the C
// letters, \xHHHH code units, octal); `at` ends past the delimiter. False when there is none.
bool unescape(std::string_view line, std::size_t& at, char delim, std::u16string& out) {
  while (at < line.size()) {
    const char c = line[at++];
    if (c == delim) return true;
    if (c != '\\') {
      // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a 0xFFxx
      // unit.
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
      continue;
    }
    // A backslash that ends the line escapes nothing, so the text counts as unfinished.
    if (at >= line.size()) return false;
    const char e = line[at++];
    switch (e) {
      case 'a':
        out.push_back(u'\a');
        break;
      case 'b':
        out.push_back(u'\b');
        break;
      case 'e':
        out.push_back(u'\x1b');
        break;
      case 'f':
        out.push_back(u'\f');
        break;
      case 'n':
        out.push_back(u'\n');
        break;
      case 'r':
        out.push_back(u'\r');
        break;
      case 't':
        out.push_back(u'\t');
        break;
      case 'v':
        out.push_back(u'\v');
        break;
      // Takes at most four hex digits, so \x00e9 is one unit and a digit after it is plain text.
      // With no digit at all the x stands for itself.
      case 'x': {
        unsigned value = 0;
        int digits = 0;
        for (; digits < 4 && at < line.size() && hex_digit(line[at]) >= 0; ++digits)
          value = value * 16 + static_cast<unsigned>(hex_digit(line[at++]));
        out.push_back(digits ? static_cast<char16_t>(value) : u'x');
        break;
      }
      default:
        // Up to three octal digits: \101 gives 1, then 8, then 65, the letter A.
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int n = 1; n < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++n)
            value = value * 8 + static_cast<unsigned>(line[at++] - '0');
          out.push_back(static_cast<char16_t>(value));
        } else {
          // The backslash, the quote and the closing bracket come through here as themselves,
          // which is how a delimiter can be part of a name.
          out.push_back(static_cast<char16_t>(static_cast<unsigned char>(e)));
        }
    }
  }
  return false;
}

// The hive is plain ASCII: Wine writes every other character as an escape.
bool is_registry_text(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x7F || (u < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
  }
  std::string_view first = text.substr(0, text.find('\n'));
  // The heading may end in CR LF, but must otherwise match to the character.
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return first == kHeader;
}

bool starts_with_name(std::u16string_view text, std::u16string_view head) {
  return text.size() >= head.size() && same_name(text.substr(0, head.size()), head);
}

}  // namespace

fs::path compatibility_prefix() {
  // A variable that is set but empty counts as not set.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return fs::path(prefix);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".wine";
  return {};
}

std::optional<MachineRegistry> MachineRegistry::load(const fs::path& file, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
  };
  std::error_code code;
  if (!fs::is_regular_file(file, code)) return fail("not there");
  // The size is checked before the text is read, so an oversized file is not taken into memory.
  const std::uintmax_t size = fs::file_size(file, code);
  if (code || size > kLargestFile) return fail("not a registry text");
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return fail("cannot be read");
  std::optional<MachineRegistry> registry = parse(text, error);
  // parse has just written its reason into error; the file name is put before it.
  if (!registry && error) *error = file.string() + ": " + *error;
  return registry;
}

std::optional<MachineRegistry> MachineRegistry::parse(std::string_view text, std::string* error) {
  if (!is_registry_text(text)) {
    if (error) *error = "not a registry text";
    return std::nullopt;
  }
  MachineRegistry registry;
  // Points at the value list of the section being read, and is null before the first heading. Keys
  // are added to the map only at a heading, which sets the pointer anew, so it does not go stale
  // in between.
  std::vector<Value>* values = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("#arch=")) {
      // Without this line wide_ keeps its initial value. It decides later whether the 32-bit view
      // has keys of its own.
      registry.wide_ = line == "#arch=win64";
    } else if (line.starts_with("[")) {
      std::size_t at = 1;
      std::u16string name;
      // Anything after the closing bracket is ignored. A key that appears twice gets its values in
      // one list, and a broken heading turns values off until the next one, so they do not land
      // under the previous key.
      values = unescape(line, at, ']', name) ? &registry.keys_[lowered(key_path(name))] : nullptr;
    } else if (values && (line.starts_with("\"") || line.starts_with("@="))) {
      Value value;
      std::size_t at = 1;
      // For a quoted name, at now stands after the closing quote; for the @ line it already stands
      // on the equals sign, and the name stays empty, which marks the key's default value.
      if (line[0] == '"' && !unescape(line, at, '"', value.name)) continue;
      if (at >= line.size() || line[at] != '=') continue;
      std::string_view data = line.substr(at + 1);
      // Marks text whose percent names string_value must expand; the tag is seven characters long.
      if (data.starts_with("str(2):")) {
        value.expand = true;
        data.remove_prefix(7);
      }
      // Values of other types (numbers, binary, lists) are no paths: they are passed over.
      if (!data.starts_with("\"")) continue;
      std::size_t from = 1;
      // Example: the line "Dir"="C:\\Games" is stored with the name Dir and the text C:\Games. A
      // value without its closing quote is skipped.
      if (!unescape(data, from, '"', value.text)) continue;
      values->push_back(std::move(value));
    }
  }
  return registry;
}

// The result points into the registry and is good only as long as that lives unchanged. Null
// stands for a missing key as well as a missing name.
const MachineRegistry::Value* MachineRegistry::find_value(std::u16string_view key,
                                                          std::u16string_view name) const {
  const auto found = keys_.find(lowered(key_path(key)));
  if (found == keys_.end()) return nullptr;
  // A name set twice keeps the last, as the hive loads.
  const Value* last = nullptr;
  for (const Value& value : found->second)
    if (same_name(value.name, name)) last = &value;
  return last;
}

std::optional<std::u16string> MachineRegistry::string_value(std::u16string_view key, std::u16string_view name,
                                                            RegistryView view) const {
  std::u16string path = key_path(key);
  constexpr std::u16string_view software = u"Software\\";
  // In a 64-bit prefix, 32-bit programs have their own branch: Software\Fonts is looked up as
  // Software\Wow6432Node\Fonts. A key that already names the branch is left alone, so it is not
  // inserted twice.
  if (view == RegistryView::bits32 && wide_ && starts_with_name(path, software) &&
      !starts_with_name(std::u16string_view(path).substr(software.size()), u"Wow6432Node"))
    path.insert(software.size(), u"Wow6432Node\\");
  const Value* value = find_value(path, name);
  if (!value) return std::nullopt;
  // Only values marked for expansion are expanded; in others a percent sign is plain text.
  return value->expand ? expanded(value->text, view) : value->text;
}

std::u16string MachineRegistry::expanded(std::u16string_view text, RegistryView view) const {
  // The names' own values as written: one pass, as the system expands.
  const auto plain = [this](std::u16string_view key,
                            std::u16string_view name) -> std::optional<std::u16string> {
    const Value* value = find_value(key, name);
    if (!value) return std::nullopt;
    return value->text;
  };
  const bool narrow = view == RegistryView::bits32 && wide_;
  const auto variable = [&](std::u16string_view name) -> std::optional<std::u16string> {
    // The hive's own environment key comes first; the fixed answers below serve names it does not
    // set.
    if (auto value = plain(u"System\\CurrentControlSet\\Control\\Session Manager\\Environment", name))
      return value;
    constexpr std::u16string_view version = u"Software\\Microsoft\\Windows\\CurrentVersion";
    if (same_name(name, u"SystemDrive")) return u"C:";
    if (same_name(name, u"SystemRoot") || same_name(name, u"windir")) return u"C:\\windows";
    // The same name has two answers: in a 64-bit prefix the 32-bit view gets the (x86) folder. The
    // fixed paths apply when the hive has no entry.
    if (same_name(name, u"ProgramFiles"))
      return plain(version, narrow ? u"ProgramFilesDir (x86)" : u"ProgramFilesDir")
          .value_or(narrow ? u"C:\\Program Files (x86)" : u"C:\\Program Files");
    if (same_name(name, u"ProgramFiles(x86)") && wide_)
      return plain(version, u"ProgramFilesDir (x86)").value_or(u"C:\\Program Files (x86)");
    return std::nullopt;
  };
  // A name that is not known stays as written.
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(u'%', at);
    // When no percent sign is found, open is passed on as npos, and the search for a second one is
    // skipped.
    const std::size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (std::optional<std::u16string> value = name.empty() ? std::nullopt : variable(name)) {
      out.append(*value);
      at = close + 1;
    } else {
      out.push_back(u'%');
      // Only the opening sign is copied, so the next one may open a name. In 50%%SystemDrive% the
      // empty name leaves one sign, then SystemDrive is found, and the result is 50%C: if the
      // environment key does not set it.
      at = open + 1;
    }
  }
  return out;
}

std::optional<fs::path> prefix_native_path(const fs::path& prefix, std::string_view windows_path) {
  std::string_view rest = windows_path;
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  if (rest.size() < 2 || rest[1] != ':') return std::nullopt;
  char letter = rest[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter + 32);
  if (letter < 'a' || letter > 'z') return std::nullopt;
  std::error_code code;
  fs::path at = prefix / "dosdevices" / (std::string(1, letter) + ":");
  // Following the drive's link here means that a drive whose target is missing gives no path.
  if (!fs::exists(at, code)) return std::nullopt;
  rest.remove_prefix(2);
  const auto same_ascii = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
  };
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view name = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    // Doubled separators and single dots add nothing to the path.
    if (name.empty() || name == ".") continue;
    fs::path next = at / std::string(name);
    // An exact name wins before the folder is searched. The link itself is asked, so a link whose
    // target is missing still counts as an entry.
    if (name != ".." && !fs::exists(fs::symlink_status(next, code))) {
      // Windows names match without case; the first entry that does is the one meant.
      for (fs::directory_iterator it(at, code), end; !code && it != end; it.increment(code))
        if (same_ascii(it->path().filename().string(), name)) {
          next = it->path();
          break;
        }
    }
    // A part with no match is kept as written, so the result may name something that does not
    // exist; this lets a caller form the path of a new file.
    at = std::move(next);
  }
  return at;
}

}  // namespace tarvelo::platform

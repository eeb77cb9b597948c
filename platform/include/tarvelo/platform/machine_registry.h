#pragma once
// The Windows registry's machine keys as a Linux user has them: the Windows-compatibility prefix
// that programs such as RTS were installed into keeps HKEY_LOCAL_MACHINE in its text file
// "system.reg", and its drive letters as links in "dosdevices".

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

// The prefix's folder: $WINEPREFIX when it is set and not empty, else ".wine" in the home
// folder; empty when neither is known.
std::filesystem::path compatibility_prefix();

// Which side of a 64-bit registry a 32-bit or a 64-bit program sees.
enum class RegistryView { bits32, bits64 };

class MachineRegistry {
 public:
  // The keys and string values of a "system.reg"; none, with why, when it cannot be read or is
  // not such a text.
  static std::optional<MachineRegistry> load(const std::filesystem::path& file, std::string* error);
  static std::optional<MachineRegistry> parse(std::string_view text, std::string* error);

  // A REG_SZ value, or a REG_EXPAND_SZ one with its %names% expanded from the prefix's
  // environment, of a key under HKEY_LOCAL_MACHINE as the view sees it (a 64-bit prefix shows a
  // 32-bit program the keys of Software under Wow6432Node); none when the key or the value is
  // not there or is of another type. Key and value names match without ASCII case.
  std::optional<std::u16string> string_value(std::u16string_view key, std::u16string_view name,
                                             RegistryView view) const;
  bool is_64bit() const { return wide_; }

 private:
  struct Value {
    std::u16string name;
    std::u16string text;
    bool expand = false;
  };
  const Value* find_value(std::u16string_view key, std::u16string_view name) const;
  std::u16string expanded(std::u16string_view text, RegistryView view) const;

  std::map<std::u16string, std::vector<Value>> keys_;  // by the key's path in lower case
  bool wide_ = false;
};

// A Windows path of the prefix (a drive letter, a colon and the rest, with either slash) as the
// Linux path its "dosdevices" link leads to; each name on the way matches a folder's entry
// without ASCII case when none matches exactly. None for a path without a drive, or a drive the
// prefix has no link for. The path is UTF-8.
std::optional<std::filesystem::path> prefix_native_path(const std::filesystem::path& prefix,
                                                        std::string_view windows_path);

}  // namespace tarvelo::platform

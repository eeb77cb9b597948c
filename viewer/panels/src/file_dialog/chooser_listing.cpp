// A folder's listing for the chooser: what can be read, folders first, links into a loop left out.

#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"

#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"

#include <algorithm>
#include <cctype>

namespace tarvelo::viewer {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The pattern must cover the whole name, and case is ignored. For "a.con" and "*.con" the star
// first takes nothing, "." fails against "a", and the star then takes "a" so that the rest
// matches.
bool glob(std::string_view name, std::string_view pattern) {
  // Iterative '*' matching with one backtrack point: linear in practice, never recursive.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++, mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character, and matching resumes just after
      // it.
      p = star + 1, n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The link's target is the folder itself or one above it: entering it would go round.
bool loops_back(const std::filesystem::path& folder, const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return false;
  const std::filesystem::path target = std::filesystem::canonical(entry.path(), ec);
  // A link that cannot be resolved counts as a loop, so it is left out of the listing.
  if (ec) return true;
  const std::filesystem::path here = std::filesystem::canonical(folder, ec);
  if (ec) return true;
  auto t = target.begin();
  // Compares whole path components: from /a/b/c a link to /a/b loops back, while one to /a/bx does
  // not. The end of `here` is tested before it is read.
  for (auto h = here.begin(); t != target.end(); ++h, ++t)
    if (h == here.end() || *h != *t) return false;
  return true;
}

}  // namespace

// Patterns are separated by semicolons and trimmed of spaces, as in "*.con; *.eng"; one match is
// enough. Empty pieces are skipped, so an empty pattern matches nothing.
bool matches_file_pattern(std::string_view name, std::string_view pattern) {
  while (true) {
    const std::size_t semicolon = pattern.find(';');
    std::string_view one = pattern.substr(0, semicolon);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty() && glob(name, one)) return true;
    if (semicolon == std::string_view::npos) return false;
    pattern.remove_prefix(semicolon + 1);
  }
}

std::vector<ChooserEntry> list_chooser_folder(const std::filesystem::path& folder, std::string_view pattern,
                                              bool all_files, bool folders_only) {
  std::vector<ChooserEntry> folders, files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                         ec);
  // A folder that cannot be opened gives an empty list, and an error on the way ends the loop with
  // the entries found so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    // A separate error code, so that one unreadable entry is skipped without ending the loop
    // through `ec`.
    std::error_code status_error;
    const auto status = entry.status(status_error);  // through links
    if (status_error) continue;
    const std::string name = wide_to_utf8(entry.path().filename());
    if (std::filesystem::is_directory(status)) {
      if (!loops_back(folder, entry)) folders.push_back({name, true});
    } else if (!folders_only && std::filesystem::is_regular_file(status) &&
               (all_files || matches_file_pattern(name, pattern))) {
      files.push_back({name, false});
    }
  }
  // Orders without regard to case, then by bytes for names that differ only in case: "Abc" comes
  // before "abc". Equal names give false both ways, as std::sort requires.
  const auto by_name = [](const ChooserEntry& a, const ChooserEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return lower(x) < lower(y); }) ||
           (!std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                          [](char x, char y) { return lower(x) < lower(y); }) &&
            a.name < b.name);
  };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

}  // namespace tarvelo::viewer

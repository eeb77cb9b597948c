/*
 * Reads a release's JSON into a ReleaseInfo. parse_release takes the tag, page and notes, finds
 * the archive among the assets, then looks for a checksum asset named after it. Bad JSON, an empty
 * tag, an archive name that is not plain or a link that is not https refuses the release with an
 * error text, while a missing digest or checksum only leaves its field empty. whats_new_summary
 * cuts one paragraph out of the notes.
 */
#include "tarvelo/update/release.h"

#include "tarvelo/core/ascii.h"
#include "tarvelo/update/json.h"

#include <vector>

namespace tarvelo::update {

namespace {

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool is_https(std::string_view url) { return url.size() >= 8 && url.substr(0, 8) == "https://"; }

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A name that could become a path or hide in a terminal.
bool plain_file_name(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Judged before the name is checked as a file name: an archive asset with a path is refused,
// not passed over for a later one.
bool is_archive_name(std::string_view name) {
  // The length test keeps the prefix and the ending from sharing characters. The prefix must match
  // exactly, the ending in either case.
  return name.size() >= kArchivePrefix.size() + 4 &&
         name.substr(0, kArchivePrefix.size()) == kArchivePrefix &&
         ends_with(core::to_lower_ascii(std::string(name)), ".zip");
}

// The name as a message may show it: control bytes become '?'.
std::string shown_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Unsigned, so that bytes from 0x80 up are not negative and a UTF-8 name is shown unchanged.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

std::uint64_t size_of(double n) {
  if (!(n > 0)) return 0;
  if (n >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(n);
}

}  // namespace

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::optional<ReleaseInfo> parse_release(std::string_view document, std::string* error) {
  const auto root = parse_json_document(document);
  if (!root || root->kind != JsonKind::object) {
    set_error(error, "not a release's JSON");
    return std::nullopt;
  }
  ReleaseInfo r;
  r.tag = root->string_of("tag_name");
  r.page = root->string_of("html_url");
  r.whats_new = whats_new_summary(root->string_of("body"));
  if (r.tag.empty()) {
    set_error(error, "no tag_name");
    return std::nullopt;
  }
  const JsonValue* assets = root->find("assets");
  if (assets && assets->kind == JsonKind::array) {
    const JsonValue* archive = nullptr;
    for (const JsonValue& a : assets->items) {
      if (is_archive_name(a.string_of("name"))) {
        archive = &a;
        break;
      }
    }
    if (archive && !plain_file_name(archive->string_of("name"))) {
      set_error(error, "an asset name that is no plain file name in the release: " +
                           shown_name(archive->string_of("name")));
      return std::nullopt;
    }
    if (archive) {
      r.asset_name = archive->string_of("name");
      r.download_url = archive->string_of("browser_download_url");
      r.size = size_of(archive->number_of("size"));
      const std::string digest = archive->string_of("digest");
      // Skips the seven characters of the prefix. A digest of another kind leaves sha256 empty.
      if (digest.starts_with("sha256:")) r.sha256 = core::to_lower_ascii(digest.substr(7));
      const std::string checksum_name = r.asset_name + ".sha256";
      for (const JsonValue& a : assets->items) {
        if (a.string_of("name") == checksum_name) r.sha256_url = a.string_of("browser_download_url");
      }
    }
  }
  // Also covers a missing asset list and a list without an archive, as download_url is still empty
  // then.
  if (!is_https(r.download_url)) {
    set_error(error, "no Linux archive in the release");
    return std::nullopt;
  }
  // A checksum link without https is treated as if the release had none.
  if (!is_https(r.sha256_url)) r.sha256_url.clear();
  return r;
}

// Gives the first paragraph under the heading as one line: a "### What's new" heading, a blank
// line, then "Faster start." and "Fewer bugs." on two lines give "Faster start. Fewer bugs."
// Without the heading the result is empty.
std::string whats_new_summary(std::string_view body) {
  std::string text;
  text.reserve(body.size());
  for (const char c : body) {
    if (c != '\r') text += c;
  }
  std::vector<std::string_view> lines;
  // The lines are views into text, which must not change from here on.
  std::string_view rest(text);
  for (;;) {
    const auto nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  const auto blank = [](std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
  };
  std::size_t i = 0;
  while (i < lines.size() &&
         !(lines[i].starts_with("### ") && lines[i].find("What's new") != std::string_view::npos))
    ++i;
  if (i == lines.size()) return {};
  ++i;
  while (i < lines.size() && blank(lines[i])) ++i;
  std::string summary;
  // The blank test comes first and guarantees a character at index 0. A following heading ends the
  // paragraph even without a blank line between.
  for (; i < lines.size() && !blank(lines[i]) && lines[i][0] != '#'; ++i) {
    std::string_view line = lines[i];
    line.remove_prefix(line.find_first_not_of(" \t"));
    // The line is known not to be blank, so neither search comes up empty. With "ab " the last
    // character kept is at 1 and 3 - 1 - 1 = 1 is cut.
    line.remove_suffix(line.size() - 1 - line.find_last_not_of(" \t"));
    if (!summary.empty()) summary += ' ';
    summary += line;
  }
  return summary;
}

}  // namespace tarvelo::update

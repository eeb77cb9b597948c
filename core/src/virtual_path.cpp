/*
 * Turns relative paths into one normal form: segments joined by '/', with "." and empty segments
 * dropped and ".." resolved. Parsing and joining both end in join, which builds the text as
 * written and a lower-case key from it. Ordering looks at the key alone, so paths that differ only
 * in case rank as equal. Climbing past the root is not refused but recorded in above_root.
 */
#include "tarvelo/core/virtual_path.h"

#include <vector>

#include "tarvelo/core/utf8.h"

namespace tarvelo::core {

namespace {

std::string native_to_slashed_utf8(const std::filesystem::path& native) { return to_generic_utf8(native); }

}  // namespace

std::optional<VirtualPath> VirtualPath::parse(std::string_view relative) {
  return VirtualPath{}.join(relative);
}

std::optional<VirtualPath> VirtualPath::from_native(const std::filesystem::path& relative) {
  return parse(native_to_slashed_utf8(relative));
}

// Refuses a leading separator and anything with ':' as its second byte, such as "c:x". The
// segments are views into text and relative, copied only when the result is built.
std::optional<VirtualPath> VirtualPath::join(std::string_view relative) const {
  if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\')) return std::nullopt;
  if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;

  std::vector<std::string_view> segments;
  std::string_view own = text;
  while (!own.empty()) {
    const auto slash = own.find('/');
    segments.push_back(own.substr(0, slash));
    if (slash == std::string_view::npos) break;
    own.remove_prefix(slash + 1);
  }
  bool climbed = above_root;

  std::size_t start = 0;
  // With "a/" the last round starts at the end, finds an empty segment and skips it; the next
  // start lies past the size and ends the loop.
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && relative[end] != '/' && relative[end] != '\\') ++end;
    const std::string_view segment = relative.substr(start, end - start);
    if (segment.empty() || segment == ".") {
      // skipped
    } else if (segment == "..") {
      // Joining "../../b" to "a" removes "a", then sets the flag, and gives "b" with above_root
      // true.
      if (segments.empty()) {
        climbed = true;
      } else {
        segments.pop_back();
      }
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }

  VirtualPath result;
  std::size_t total = 0;
  for (const auto& s : segments) total += s.size() + 1;
  result.text.reserve(total);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) result.text.push_back('/');
    result.text.append(segments[i]);
  }
  result.key = to_lower_utf8(result.text);
  result.above_root = climbed;
  return result;
}

std::optional<VirtualPath> VirtualPath::join_native(const std::filesystem::path& relative) const {
  return join(native_to_slashed_utf8(relative));
}

VirtualPath VirtualPath::parent() const {
  VirtualPath result;
  const auto slash = text.rfind('/');
  if (slash == std::string::npos) return result;
  result.text = text.substr(0, slash);
  // The key is cut at its own slash, because lower-casing can change the byte length of a name.
  const auto key_slash = key.rfind('/');
  result.key = key_slash == std::string::npos ? std::string() : key.substr(0, key_slash);
  return result;
}

std::string_view VirtualPath::file_name() const {
  const std::string_view view = text;
  const auto slash = view.rfind('/');
  return slash == std::string_view::npos ? view : view.substr(slash + 1);
}

// The result includes the dot: "a.tar.gz" gives ".gz", while ".cfg" counts as a name without
// extension.
std::string_view VirtualPath::extension() const {
  const std::string_view name = file_name();
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

// The new extension must bring its own dot: "a/b.txt" with ".dds" gives "a/b.dds", and an empty
// one just drops the old.
VirtualPath VirtualPath::replace_extension(std::string_view new_extension) const {
  std::string stem = text.substr(0, text.size() - extension().size());
  stem.append(new_extension);
  if (auto parsed = parse(stem)) return *parsed;
  // Only a text whose second byte is ':' is refused here; keep it as it stands.
  VirtualPath raw;
  raw.text = stem;
  raw.key = to_lower_utf8(stem);
  return raw;
}

std::strong_ordering VirtualPath::operator<=>(const VirtualPath& other) const {
  // std::string compares as unsigned bytes through char_traits<char>.
  const int c = key.compare(other.key);
  if (c < 0) return std::strong_ordering::less;
  if (c > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace tarvelo::core

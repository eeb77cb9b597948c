/*
 * Reads a path from its text form: the bytes become UTF-8, a lower-cased copy serves for finding
 * blocks, and the block bodies are split into tokens. Points are collected first, then the names,
 * then the nodes that refer to points by position. Failures are reported through the error field
 * of the returned path, which still holds what had been read by then.
 */
#include "tarvelo/formats/route/path_file.h"

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_cursor.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::formats {
namespace {

// The entries named `keyword` inside a body, each split into its tokens.
std::vector<std::vector<std::string>> entries(std::string_view text, std::string_view keyword,
                                              StfRange body) {
  std::vector<std::vector<std::string>> out;
  size_t position = body.begin;
  while (position < body.end) {
    const auto entry = find_stf_block(text, keyword, {position, body.end});
    if (!entry) break;
    out.push_back(split_stf_tokens(text, *entry));
    // Continues at the end of the entry just read. The fallback to position + 1 guarantees
    // progress, since an entry ending at or before position would otherwise be found forever.
    position = entry->end > position ? entry->end : position + 1;
  }
  return out;
}

// An index past the last token gives 0, so optional trailing tokens need no test by the caller.
uint32_t unsigned_token(const std::vector<std::string>& tokens, size_t i, int base) {
  return i < tokens.size() ? parse_leading_u32_wrapping(tokens[i], base) : 0;
}

std::string first_token(std::string_view original, std::string_view lower, std::string_view keyword,
                        StfRange within) {
  // The block is located in the lower-cased text but read from the original, so the name keeps its
  // capitals.
  const auto body = find_stf_block(lower, keyword, within);
  if (!body) return {};
  return read_stf_token(original, body->begin, body->end);
}

}  // namespace

TrackPath parse_path(std::string_view bytes) {
  TrackPath path;
  const auto text = read_text_utf8(bytes, &path.error);
  if (!text) return path;
  // Keywords match in any case; names are read from the original at the same offsets.
  const std::string lower = lower_copy(*text);
  const StfRange whole{0, lower.size()};

  std::vector<TrackPathPoint> points;
  if (const auto pdps = find_stf_block(lower, "trackpdps", whole)) {
    for (const auto& t : entries(lower, "trackpdp", *pdps)) {
      // The first five tokens are required; a point with exactly five gets kind 0 and aux 0. Nodes
      // address points by their position in this list, so the order must stay that of the file.
      if (t.size() < 5) continue;
      TrackPathPoint p;
      p.tile_x = c_strtol32(t[0]);
      p.tile_z = c_strtol32(t[1]);
      p.x = c_strtod(t[2]);
      p.y = c_strtod(t[3]);
      p.z = c_strtod(t[4]);
      p.kind = unsigned_token(t, 5, 10);
      p.aux = unsigned_token(t, 6, 10);
      points.push_back(p);
    }
  }

  const auto track = find_stf_block(lower, "trackpath", whole);
  if (!track) {
    path.error = "no TrackPath block";
    return path;
  }
  path.points = std::move(points);
  path.path_name = first_token(*text, lower, "trpathname", *track);
  path.display_name = first_token(*text, lower, "name", *track);
  path.start_name = first_token(*text, lower, "trpathstart", *track);
  path.end_name = first_token(*text, lower, "trpathend", *track);

  if (const auto nodes = find_stf_block(lower, "trpathnodes", *track)) {
    for (const auto& t : entries(lower, "trpathnode", *nodes)) {
      if (t.size() < 4) continue;
      TrackPathNode n;
      // Flags are hexadecimal and the other three decimal, as write_path prints them: "00000010"
      // gives 16.
      n.flags = unsigned_token(t, 0, 16);
      n.next = unsigned_token(t, 1, 10);
      n.alt_next = unsigned_token(t, 2, 10);
      n.point = unsigned_token(t, 3, 10);
      path.nodes.push_back(n);
    }
  }

  // Also reached when the block exists but each entry in it had fewer than four tokens.
  if (path.nodes.empty()) {
    path.error = "no TrPathNodes";
    return path;
  }
  for (const TrackPathNode& n : path.nodes) {
    // With 3 points, 0 to 2 are valid and 3 is an error. The path keeps its points and nodes even
    // then, so callers have to look at error.
    if (n.point >= path.points.size()) {
      path.error = "TrPathNode refers to a missing TrackPDP";
      break;
    }
  }
  return path;
}

}  // namespace tarvelo::formats

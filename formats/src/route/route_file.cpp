/*
 * Reads the settings of a route from its .trk file. The parser walks the token stream once, picks
 * out the keywords it knows at whatever depth they stand, and hands each block to a small reader
 * that leaves the cursor behind the block. Missing or malformed values leave the field as it was,
 * while find_route_file adds the folder and reports a file that is absent or unreadable.
 */
#include "tarvelo/formats/route/route_file.h"

#include "route_folder_files.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/cursor_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::formats {
namespace {

// Expects the cursor just inside the Environment block and consumes its closing ")". Each entry
// has the form name ( file ); the text ending early keeps the entries read so far.
void read_environment(TextCursor& cursor, std::vector<RouteEnvironment>& out) {
  while (true) {
    auto token = cursor.next_token();
    if (!token || *token == ")") return;
    if (*token == "(") {
      skip_block(cursor);
      continue;
    }
    const std::string_view name = *token;
    auto open = cursor.next_token();
    if (!open || *open != "(") return;
    auto value = cursor.next_token();
    if (!value) return;
    if (*value == ")") continue;  // an empty entry
    if (*value == "(") {          // no file name, only a nested block
      // The first call leaves the nested block, the second the entry around it. With only one, the
      // entry's ")" would be taken for the end of Environment.
      skip_block(cursor);
      skip_block(cursor);
      continue;
    }
    out.push_back({std::string(name), std::string(*value)});
    // Drops whatever follows the file name, up to the entry's ")".
    skip_block(cursor);
  }
}

void read_float(FieldValues& values, float& field) {
  if (auto token = values.next()) {
    // A token that does not parse as a whole leaves the field's earlier value in place.
    if (auto v = parse_whole_double(*token)) field = narrow_to_float(*v);
  }
}

void read_start(FieldValues& values, std::optional<RoutePosition>& start) {
  std::optional<std::string_view> t[4];
  for (auto& token : t) token = values.next();
  if (!t[0] || !t[1] || !t[2] || !t[3]) return;
  const auto tile_x = parse_int32(*t[0]);
  const auto tile_z = parse_int32(*t[1]);
  const auto x = parse_whole_double(*t[2]);
  const auto z = parse_whole_double(*t[3]);
  // All four values must parse, or start stays unchanged. The block carries no height, so y is set
  // to 0.
  if (tile_x && tile_z && x && z) start = RoutePosition{*tile_x, *tile_z, *x, 0.0, *z};
}

}  // namespace

// A repeated keyword overwrites the earlier value, except for Environment, whose entries add up.
RouteFile parse_route(std::string_view bytes) {
  RouteFile route;
  const auto text = route_text_utf8(bytes, &route.error);
  if (!text) return route;
  TextCursor cursor{*text, 0};
  while (auto token = cursor.next_token()) {
    enum { kNone, kId, kStart, kEnvironment, kSpeed, kTemp, kElectrified } keyword = kNone;
    if (equals_ascii_nocase(*token, "RouteID"))
      keyword = kId;
    else if (equals_ascii_nocase(*token, "RouteStart"))
      keyword = kStart;
    else if (equals_ascii_nocase(*token, "Environment"))
      keyword = kEnvironment;
    else if (equals_ascii_nocase(*token, "SpeedLimit"))
      keyword = kSpeed;
    else if (equals_ascii_nocase(*token, "TempRestrictedSpeed"))
      keyword = kTemp;
    else if (equals_ascii_nocase(*token, "Electrified"))
      keyword = kElectrified;
    if (keyword == kNone) continue;
    auto open = cursor.next_token();
    if (!open) break;
    // The word appeared without a block, for instance as a value, so it is not a setting.
    if (*open != "(") continue;
    if (keyword == kEnvironment) {
      // Environment holds nested blocks rather than plain values, so it bypasses FieldValues and
      // closes its own block.
      read_environment(cursor, route.environments);
      continue;
    }
    FieldValues values(cursor);
    switch (keyword) {
      case kId:
        if (auto id = values.next()) route.route_id = *id;
        break;
      case kStart:
        read_start(values, route.start);
        break;
      case kSpeed:
        read_float(values, route.speed_limit);
        break;
      case kTemp:
        read_float(values, route.temp_restricted_speed);
        break;
      case kElectrified:
        // The flag is read as hexadecimal; any nonzero value such as 00000001 means electrified.
        if (auto flag = values.next()) route.electrified = parse_leading_u32(*flag, 16) != 0;
        break;
      default:
        break;
    }
    values.finish();
  }
  // The other fields stay filled, so a caller can still use them.
  if (route.route_id.empty()) route.error = "Route file contains no RouteID.";
  return route;
}

RouteFile find_route_file(const core::Vfs& vfs, const core::VirtualPath& folder) {
  const std::filesystem::path native = native_folder_path(folder);
  const auto file = find_route_folder_file(vfs, folder, ".trk");
  if (!file) {
    RouteFile route;
    route.folder = native;
    route.error = "No .trk file in " + folder.text;
    return route;
  }
  std::string error;
  const auto bytes = vfs.read(*file, &error);
  if (!bytes) {
    RouteFile route;
    route.folder = native;
    route.error = std::move(error);
    return route;
  }
  RouteFile route = parse_route(*bytes);
  // parse_route sees only bytes, so the folder is set here, also when parsing failed.
  route.folder = native;
  return route;
}

}  // namespace tarvelo::formats

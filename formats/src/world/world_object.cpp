/*
 * Reads the body of one world object from a text cursor into a WorldObjectPlacement.
 * parse_world_objects walks the fields at bracket depth one and hands them to read_field, except
 * for the nested signal units and track sections, which have readers of their own. ObjectState
 * gathers the result on the way, and the rules at the end decide whether the object is kept. The
 * cursor is shared by these readers, so each block has to be consumed up to its closing bracket or
 * the next field is read from the wrong place.
 */
#include "tarvelo/formats/world/world_tile.h"

#include "tarvelo/formats/route/dynamic_piece.h"
#include "tarvelo/formats/text/cursor_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

#include <cmath>
#include <utility>

namespace tarvelo::formats {
namespace {

bool named(std::string_view name, std::string_view keyword) { return equals_ascii_nocase(name, keyword); }

// A float field set from a whole decimal token; left as it is otherwise.
void set_float(const std::optional<std::string_view>& token, float& field) {
  if (!token) return;
  if (const auto v = parse_whole_double(*token)) field = narrow_to_float(*v);
}

// Takes one value per field in array order, even when a value does not parse. With "1 x 3" the
// first and third fields are set and the second keeps its default, so a bad token does not shift
// those after it.
template <size_t N>
void set_floats(FieldValues& values, float* const (&fields)[N]) {
  for (float* field : fields) set_float(values.next(), *field);
}

bool nonzero(float v) { return !(v == 0.0f); }  // NaN counts as non-zero

// The flags record that a value was read, because a position of 0 0 0 looks the same as one that
// was not given.
struct ObjectState {
  WorldObjectPlacement object;
  bool has_position = false;
  bool has_file = false;
  std::string damaged;  // what was wrong with a Dyntrack's sections
};

bool is_word(const std::optional<std::string_view>& token, std::string_view word) {
  return token && named(*token, word);
}

// Gives nothing for a bracket, a missing token or a token that is not wholly a number, so callers
// can tell a number from a structural token.
std::optional<double> number_of(const std::optional<std::string_view>& token) {
  if (!token || *token == "(" || *token == ")") return std::nullopt;
  return parse_whole_double(*token);
}

// One TrackSection ( SectionCurve ( curve ) id a b ) after its opening bracket: the piece, or
// what is wrong with it. An unused slot gives the empty id.
std::optional<DynamicTrackSection> read_dynamic_section(FieldValues& v, std::string& fault) {
  // Set before any reading, so each early return below already carries a message; a
  // dynamic_piece_fault replaces it with a more exact one.
  fault = "track section damaged";
  // Both calls advance the reader, so the order of the tests is the order of the tokens in the
  // file.
  if (!is_word(v.next(), "SectionCurve") || v.next() != "(") return std::nullopt;
  const auto curve = number_of(v.next());
  if (v.next() != ")") return std::nullopt;
  const auto id_token = v.next();
  const std::optional<std::uint32_t> parsed_id = id_token ? parse_uint32(*id_token) : std::nullopt;
  const auto a = number_of(v.next());
  const auto b = number_of(v.next());
  // The last test also consumes the bracket that closes the TrackSection, which leaves the reader
  // at the next section.
  if (!curve || !parsed_id || !a || !b || v.next() != ")") return std::nullopt;
  const std::uint32_t id = parsed_id.value_or(kEmptyPieceId);
  // An unused slot still needs readable numbers, but its values skip the piece check, since they
  // describe no track.
  if (id == kEmptyPieceId) return DynamicTrackSection{id, 0, 0, 0};
  if (const auto why = dynamic_piece_fault(curve, a, b)) {
    fault = "track section " + std::to_string(id) + ": " + *why;
    return std::nullopt;
  }
  // Any non-zero curve value is stored as 1, so 2 and 1 give the same section.
  return DynamicTrackSection{id, *curve == 0 ? 0u : 1u, narrow_to_float(*a), narrow_to_float(*b)};
}

// A Dyntrack's TrackSections, the cursor after its opening bracket; up to its closing bracket.
void read_dynamic_sections(TextCursor& c, ObjectState& state) {
  FieldValues v(c);
  while (auto token = v.next()) {
    // The count is skipped without being compared with the number of sections that follow.
    if (number_of(token)) continue;  // the count
    if (named(*token, "TrackSection") && v.next() == "(") {
      std::string fault;
      const auto section = read_dynamic_section(v, fault);
      if (!section) {
        // Sections read earlier stay in the list, but a non-empty damaged text makes
        // parse_world_objects drop the whole object.
        state.damaged = std::move(fault);
        break;
      }
      if (section->id != kEmptyPieceId) state.object.dynamic_sections.push_back(*section);
      continue;
    }
    state.damaged = "track sections damaged";
    break;
  }
  // Needed after a break as well, so that the caller goes on behind the TrackSections block and
  // not in the middle of it.
  v.finish();
}

// Keeps a stack of block names, where a block's name is the word just before its bracket. For
// "SignalUnit ( 2 TrItemId ( 0 57 ) )" it stores index 2 and track item 57. The cursor must stand
// after the opening bracket of SignalUnits. If the text ends early, a unit that was not closed is
// not added.
void read_signal_units(TextCursor& c, std::vector<WorldSignalUnit>& units) {
  std::vector<std::string_view> stack;
  std::string_view last;
  bool expect_index = false;
  WorldSignalUnit unit;
  std::vector<std::string_view> item_values;
  while (auto token = c.next_token()) {
    if (*token == "(") {
      stack.push_back(last);
      // Cleared so that a bracket with no word before it gets an empty name and not that of an
      // earlier block.
      last = {};
      if (named(stack.back(), "SignalUnit")) {
        // Starts from defaults, or a unit without a TrItemId would keep the track item of the unit
        // before it.
        unit = {};
        expect_index = true;
      } else if (named(stack.back(), "TrItemId")) {
        item_values.clear();
      }
      continue;
    }
    if (*token == ")") {
      // The outer opening bracket was not pushed, so a closing bracket on an empty stack is the
      // one that ends SignalUnits.
      if (stack.empty()) return;
      const std::string_view name = stack.back();
      stack.pop_back();
      last = {};
      if (named(name, "TrItemId") && !item_values.empty()) {
        // The last value is the item id; the one before it, as in "0 57", is not stored.
        if (const auto id = parse_uint32(item_values.back())) unit.track_item = *id;
      } else if (named(name, "SignalUnit")) {
        units.push_back(unit);
      }
      continue;
    }
    if (expect_index) {
      // Just the first word of a unit may be its index. If it does not parse, the default stays,
      // and the word can still name a block through last.
      if (const auto index = parse_uint32(*token)) unit.index = *index;
      expect_index = false;
    } else if (!stack.empty() && named(stack.back(), "TrItemId")) {
      item_values.push_back(*token);
    }
    last = *token;
  }
}

// Stores one field by name, with the reader standing after the field's opening bracket. Names that
// are unknown, or that belong to another kind, read no value; the caller then skips the block with
// finish.
void read_field(std::string_view name, FieldValues& v, ObjectState& state) {
  WorldObjectPlacement& o = state.object;
  const WorldObjectKind kind = o.kind;
  if (named(name, "UiD")) {
    if (auto t = v.next()) {
      if (const auto uid = parse_uint32(*t)) o.uid = *uid;
    }
  } else if (named(name, "FileName")) {
    if (auto t = v.next()) {
      o.file_name = std::filesystem::path(*t);
      state.has_file = true;
    }
  } else if (named(name, "Position")) {
    // Declarators are evaluated from left to right, so the three reads follow the file order.
    const auto x = v.next(), y = v.next(), z = v.next();
    if (!x || !y || !z) return;
    const auto px = parse_whole_double(*x), py = parse_whole_double(*y), pz = parse_whole_double(*z);
    // The position is stored whole or not at all, and without it the object is dropped.
    if (px && py && pz) {
      o.x = *px, o.y = *py, o.z = *pz;
      state.has_position = true;
    }
  } else if (named(name, "QDirection")) {
    set_floats(v, {&o.rotation[0], &o.rotation[1], &o.rotation[2], &o.rotation[3]});
  } else if (named(name, "SignalSubObj")) {
    if (kind == kWorldForest || kind == kWorldLevelCr || kind == kWorldCarSpawner) return;
    // Read as hexadecimal, so "10" gives 16.
    if (auto t = v.next()) o.signal_sub_objects = parse_leading_u32(*t, 16);
  } else if (named(name, "CollideFlags")) {
    if (auto t = v.next()) {
      if (const auto flags = parse_uint32(*t)) o.collide_flags = *flags;
    }
  } else if (named(name, "StaticFlags")) {
    if (auto t = v.next()) o.static_flags = parse_leading_u32(*t, 16);
  } else if (named(name, "TrItemId")) {
    const auto db = v.next(), id = v.next();
    if (!db || !id) return;
    const auto db_number = parse_uint32(*db), item = parse_uint32(*id);
    if (!db_number || !item) return;
    // Database 0 means a track item and other numbers a road item, so "0 5" goes to track_items
    // and "1 5" to road_items. For a car spawner the item counts as a road item whatever the
    // number.
    if (*db_number != 0 || kind == kWorldCarSpawner) {
      o.road_items.push_back(*item);
    } else {
      o.track_items.push_back(*item);
    }
  } else if (kind == kWorldTransfer && named(name, "Width")) {
    set_float(v.next(), o.transfer_width);
  } else if (kind == kWorldTransfer && named(name, "Height")) {
    set_float(v.next(), o.transfer_height);
  } else if (kind == kWorldForest && named(name, "TreeTexture")) {
    if (auto t = v.next()) o.tree_texture = std::move(*t);
  } else if (kind == kWorldForest && named(name, "Area")) {
    set_floats(v, {&o.area_width, &o.area_height});
  } else if (kind == kWorldForest && named(name, "ScaleRange")) {
    set_floats(v, {&o.scale_min, &o.scale_max});
  } else if (kind == kWorldForest && named(name, "Population")) {
    if (auto t = v.next()) o.population = parse_leading_u32(*t, 10);
  } else if (kind == kWorldForest && named(name, "TreeSize")) {
    set_floats(v, {&o.tree_width, &o.tree_height});
  } else if (kind == kWorldLevelCr && named(name, "LevelCrParameters")) {
    set_floats(v, {&o.crossing_parameters[0], &o.crossing_parameters[1]});
  } else if (kind == kWorldLevelCr && named(name, "CrashProbability")) {
    set_float(v.next(), o.crash_probability);
  } else if (kind == kWorldLevelCr && named(name, "LevelCrData")) {
    if (auto t = v.next()) o.crossing_data[0] = parse_leading_u32(*t, 16);
    if (auto t = v.next()) o.crossing_data[1] = parse_leading_u32(*t, 10);
  } else if (kind == kWorldLevelCr && named(name, "LevelCrTiming")) {
    set_floats(v, {&o.crossing_timing[0], &o.crossing_timing[1], &o.crossing_timing[2]});
  } else if (kind == kWorldDyntrack && named(name, "SectionIdx")) {
    if (auto t = v.next()) {
      if (const auto index = parse_uint32(*t)) o.section_index = *index;
    }
  } else if (kind == kWorldPlatform && named(name, "PlatformData")) {
    if (auto t = v.next()) o.platform_data = parse_leading_u32(*t, 16);
  } else if (kind == kWorldPlatform && named(name, "PlatformName")) {
    // An empty field can yield its closing bracket, which must not become the name.
    if (auto t = v.next(); t && *t != ")") o.platform_name = std::move(*t);
  } else if (kind == kWorldPlatform && named(name, "Station")) {
    if (auto t = v.next(); t && *t != ")") o.station_name = std::move(*t);
  } else if (kind == kWorldCarSpawner && named(name, "CarFrequency")) {
    set_float(v.next(), o.car_frequency);
  } else if (kind == kWorldCarSpawner && named(name, "CarAvSpeed")) {
    set_float(v.next(), o.car_average_speed);
  }
}

}  // namespace

// Expects the cursor just after the object's opening bracket and reads to the matching closing
// one, or to the end of the text. Gives nothing when the object is left out; warning is filled for
// short fields and damaged track sections, but not for a missing position or file name.
std::optional<WorldObjectPlacement> parse_world_objects(TextCursor& cursor, WorldTileCoords tile,
                                                        WorldObjectKind kind, std::string* warning) {
  ObjectState state;
  WorldObjectPlacement& o = state.object;
  o.kind = kind;
  o.tile_x = tile.x;
  o.tile_z = tile.z;
  std::string short_field;
  int depth = 1;
  while (depth > 0) {
    auto token = cursor.next_token();
    if (!token) break;
    if (*token == "(") {
      ++depth;
      continue;
    }
    if (*token == ")") {
      --depth;
      continue;
    }
    if (depth != 1) continue;
    const auto after = cursor.next_token();
    if (!after) break;
    if (*after == ")") {  // a stray word before the object's or a block's end
      --depth;
      continue;
    }
    if (*after != "(") continue;
    // Both special readers consume the closing bracket of their block, so depth stays at 1 here.
    if (kind == kWorldSignal && named(*token, "SignalUnits")) {
      read_signal_units(cursor, o.signal_units);
      continue;
    }
    if (kind == kWorldDyntrack && named(*token, "TrackSections")) {
      read_dynamic_sections(cursor, state);
      continue;
    }
    FieldValues values(cursor);
    read_field(*token, values, state);
    // The first short field is the one reported. Reading goes on, so the cursor ends behind the
    // object and a UiD that comes later still reaches the message.
    if (values.ran_short() && short_field.empty()) short_field = *token;
    values.finish();
  }
  if (!short_field.empty()) {
    // The field's own bracket was kept, so only this object is lost.
    if (warning) {
      *warning = std::string(world_object_kind_name(kind)) + " UiD " + std::to_string(o.uid) + ": field " +
                 short_field + " holds too few values; object left out";
    }
    return std::nullopt;
  }
  if (!state.has_position) return std::nullopt;
  // These two kinds are kept without a FileName. The move is explicit because o is a reference,
  // and returning it plainly would copy the object.
  if (kind == kWorldCarSpawner || kind == kWorldPlatform) return std::move(o);
  if (kind == kWorldDyntrack) {
    // A section with garbage values would lay track nowhere: the object is left out, not guessed.
    if (state.damaged.empty() && o.dynamic_sections.empty()) state.damaged = "no track sections";
    if (state.damaged.empty()) return std::move(o);
    if (warning)
      *warning = "Dyntrack UiD " + std::to_string(o.uid) + ": " + state.damaged + "; object left out";
    return std::nullopt;
  }
  if (kind == kWorldForest) {
    // An invalid forest is still returned, marked by the flag. One non-zero end of the scale range
    // is enough.
    o.forest_valid = !o.tree_texture.empty() && o.population != 0 && nonzero(o.tree_width) &&
                     nonzero(o.tree_height) && (nonzero(o.scale_min) || nonzero(o.scale_max));
    // Capped after the validity test, so 25000 trees become 10000 and the forest stays valid.
    if (o.population > 10000) o.population = 10000;
    return std::move(o);
  }
  if (!state.has_file) return std::nullopt;
  return std::move(o);
}

}  // namespace tarvelo::formats

/*
 * Turns track section text into two tables keyed by id, sections and shapes, plus a list of
 * problems for entries left out. load_tsection parses the common file, lays the route's own file
 * over it and then drops dynamic shapes whose sections are missing. parse_tsection walks the
 * top-level blocks and hands the known ones to read_list, which calls one reader per child block.
 * The readers share a single cursor, so a reader must leave it behind its own closing bracket even
 * when it rejects the entry; otherwise the blocks that follow would be misread.
 */
#include "tarvelo/formats/route/track_sections.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/dynamic_piece.h"
#include "tarvelo/formats/text/cursor_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

#include <cmath>
#include <map>
#include <numbers>

namespace tarvelo::formats {
namespace {

bool named(std::string_view name, std::string_view keyword) { return equals_ascii_nocase(name, keyword); }

bool is_bracket(std::string_view token) { return token == "(" || token == ")"; }

// The next value of a field as a number: absent for a bracket, a missing value or a token that
// is not a whole decimal number.
std::optional<double> number(FieldValues& values) {
  auto token = values.next();
  if (!token || is_bracket(*token)) return std::nullopt;
  return parse_whole_double(*token);
}

// A missing or malformed value becomes 0, so a field that is cut short still fills the rest of its
// numbers.
float number_or_zero(FieldValues& values) { return narrow_to_float(number(values).value_or(0.0)); }

// A count or id: absent when missing or negative, else truncated toward zero.
std::optional<uint32_t> non_negative(FieldValues& values) {
  const auto v = number(values);
  // NaN compares false with 0, so it needs its own test before the conversion. A value of 0.9
  // gives 0, while -0.5 is absent.
  if (!v || *v < 0 || std::isnan(*v)) return std::nullopt;
  return saturate_to_u32(*v);
}

// Reads the children of a section or shape block: "(" opens the child named by the word before it.
template <typename OnBlock>
void read_children(TextCursor& c, OnBlock on_block) {
  // Holds the latest word outside a child's brackets. Of several words in a row, the last one
  // names the child.
  std::string_view name;
  while (auto token = c.next_token()) {
    if (*token == ")") return;
    if (*token == "(") {
      FieldValues field(c);
      on_block(name, field);
      // Runs for unknown names too, so a callback may ignore a child or read part of it without
      // upsetting the search for the next one.
      field.finish();
      // Without this reset, a bracket with no word before it would be taken for a second child of
      // the previous name.
      name = {};
      continue;
    }
    name = *token;
  }
}

// The id that opens a section or shape block; the first token is read as the block's first value.
std::optional<uint32_t> block_id(TextCursor& c, bool& block_closed) {
  FieldValues head(c);
  // Callers skip read_children when this is set, since the cursor is then no longer inside the
  // block and the loop would consume the enclosing list.
  auto id = non_negative(head);
  // A block with no token before its bracket ends here, or opened a nested one at once.
  block_closed = head.ran_short();
  head.leave_nested();
  return id;
}

// A route's own form: SectionCurve ( K ) ID A B, a piece of dynamic track.
void read_route_section(TextCursor& c, TrackSections& out) {
  FieldValues kind_values(c);
  const auto kind = number(kind_values);
  kind_values.finish();
  FieldValues values(c);
  const auto id = non_negative(values);
  const auto a = number(values);
  const auto b = number(values);
  values.finish();
  if (!id) {
    out.problems.push_back("track section without a usable id left out");
    return;
  }
  const std::string name = "track section " + std::to_string(*id);
  if (*id == kEmptyPieceId) {
    out.problems.push_back(name + ": the empty id, left out");
    return;
  }
  // Must come before the optionals are dereferenced below: the code relies on it to turn away a
  // missing kind or a, and a missing b for a curve.
  if (const auto fault = dynamic_piece_fault(kind, a, b)) {
    out.problems.push_back(name + ": " + *fault + " left out");
    return;
  }
  TrackSection section;
  section.id = *id;
  // For a curve, a is the angle in radians and b the radius. With a = 0.5 and b = 200 the section
  // gets about 28.65 degrees and radius 200.
  if (*kind == 1) {
    section.curved = true;
    section.radius = narrow_to_float(*b);
    section.angle = narrow_to_float(*a * 180.0 / std::numbers::pi);
  }
  // The length is worked out from a as read, in radians, not from the converted angle. A straight
  // piece may lack b, which then counts as 0.
  section.length = narrow_to_float(dynamic_piece_length(section.curved ? 1 : 0, *a, b.value_or(0)));
  out.sections.insert_or_assign(*id, section);
}

// True when the block that the cursor stands in opens with "SectionCurve (", the route's form.
bool opens_route_section(const TextCursor& c) {
  // Looks ahead on a copy, so the caller's cursor does not move and the ordinary form can still be
  // read from its first token.
  TextCursor probe = c;
  const auto first = probe.next_token();
  if (!first || !named(*first, "SectionCurve")) return false;
  const auto open = probe.next_token();
  return open && *open == "(";
}

void read_section(TextCursor& c, TrackSections& out) {
  if (opens_route_section(c)) {
    // Steps over "SectionCurve" and "(", which the probe saw but did not consume.
    c.next_token();
    c.next_token();
    read_route_section(c, out);
    return;
  }
  bool closed = false;
  const auto id = block_id(c, closed);
  TrackSection section;
  if (!closed) {
    read_children(c, [&](std::string_view name, FieldValues& v) {
      if (named(name, "SectionSize")) {
        section.gauge = number_or_zero(v);
        // A curve's length comes from its radius and angle, whichever of SectionSize and
        // SectionCurve is listed first: a later SectionCurve overwrites this length, and an
        // earlier one blocks it.
        if (!section.curved) section.length = number_or_zero(v);
      } else if (named(name, "SectionCurve")) {
        section.radius = number_or_zero(v);
        section.angle = number_or_zero(v);
        section.curved = true;
        section.length = track_curve_length(section.radius, section.angle);
      } else if (named(name, "SectionSkew")) {
        // A skew uses the same angle field as a curve and leaves the length alone.
        section.angle = number_or_zero(v);
        section.skew = true;
      }
    });
  }
  // Tested after the children are read, so a block without a usable id is still consumed in full
  // before it is dropped.
  if (!id) return;
  section.id = *id;
  out.sections.insert_or_assign(*id, section);
}

void read_shape(TextCursor& c, TrackSections& out) {
  bool closed = false;
  const auto id = block_id(c, closed);
  TrackShape shape;
  if (!closed) {
    read_children(c, [&](std::string_view name, FieldValues& v) {
      if (named(name, "FileName")) {
        if (auto token = v.next()) shape.file_name = *token;
      } else if (named(name, "NumPaths")) {
        shape.num_paths = non_negative(v).value_or(0);
      } else if (named(name, "MainRoute")) {
        // Stays optional, so a missing main route can be told from route 0; the path count above
        // falls back to 0 instead.
        shape.main_route = non_negative(v);
      } else if (named(name, "ClearanceDist")) {
        shape.clearance = number_or_zero(v);
      } else if (named(name, "SectionIdx")) {
        TrackShapePath path;
        // The order is count, x, y, z, angle, then the section ids: ( 2 0 0 0 0 12 13 ) is a path
        // from the origin over sections 12 and 13.
        const uint32_t n = non_negative(v).value_or(0);
        path.x = number_or_zero(v);
        path.y = number_or_zero(v);
        path.z = number_or_zero(v);
        path.angle = number_or_zero(v);
        // The ran_short test ends the loop when the list is shorter than its count, so a huge
        // count costs nothing. An unusable id is skipped, which can leave fewer sections than n.
        for (uint32_t i = 0; i < n && !v.ran_short(); ++i) {
          if (auto s = non_negative(v)) path.sections.push_back(*s);
        }
        shape.paths.push_back(std::move(path));
      } else if (named(name, "TunnelShape")) {
        // The presence of this child is what counts; its values are not looked at. The same holds
        // for the three flags below.
        shape.tunnel = true;
      } else if (named(name, "RoadShape")) {
        shape.road = true;
      } else if (named(name, "CrossoverShape")) {
        shape.crossover = true;
      } else if (named(name, "ManualJunctionShape")) {
        shape.manual_junction = true;
      } else if (named(name, "XoverPts")) {
        const uint32_t count = non_negative(v).value_or(0);
        // The points are nested brackets read through the same FieldValues. The first entry that
        // is not "XoverPt (" ends the list and keeps the points before it.
        for (uint32_t i = 0; i < count; ++i) {
          auto keyword = v.next();
          if (!keyword || !named(*keyword, "XoverPt")) break;
          auto open = v.next();
          if (!open || *open != "(") break;
          CrossoverPoint p;
          p.x = number_or_zero(v);
          p.y = number_or_zero(v);
          p.z = number_or_zero(v);
          shape.crossover_points.push_back(p);
          // Steps out of the inner bracket, so the next value is the following XoverPt keyword.
          v.leave_nested();
        }
      }
    });
  }
  if (!id) return;
  shape.id = *id;
  out.shapes.insert_or_assign(*id, std::move(shape));
}

// TrackPath ( SHAPE_ID COUNT S1 ... ): a dynamic track shape whose one path runs from the origin.
void read_track_path(TextCursor& c, TrackSections& out) {
  FieldValues values(c);
  const auto id = non_negative(values);
  const auto count = non_negative(values);
  std::vector<uint32_t> sections;
  std::vector<uint32_t> empty_slots;  // counted from 1
  bool damaged = false;
  for (uint32_t i = 0; count && i < *count; ++i) {
    const auto s = non_negative(values);
    if (!s) {
      // One lost id makes the whole path unusable, because the pieces after it would be laid in
      // the wrong place. Stopping here also bounds a count larger than the list.
      damaged = true;
      break;
    }
    // An unused slot lays nothing: the path goes on from where the slot before it ends.
    if (*s == kEmptyPieceId) {
      // With a count of 3 and the ids 5, empty, 7, the path becomes 5, 7 and slot 2 is reported.
      empty_slots.push_back(i + 1);
      continue;
    }
    sections.push_back(*s);
  }
  values.finish();
  if (!id) {
    out.problems.push_back("dynamic track shape without a usable id left out");
    return;
  }
  const std::string name = "dynamic track shape " + std::to_string(*id);
  if (*id == kEmptyPieceId) {
    out.problems.push_back(name + ": the empty id, left out");
    return;
  }
  // A list made up of empty slots alone is refused as well, so a stored dynamic shape has at least
  // one section.
  if (!count || *count == 0 || damaged || sections.empty()) {
    out.problems.push_back(name + ": section list damaged, left out");
    return;
  }
  // Reported once the shape is accepted, so a rejected shape adds a single problem.
  for (const uint32_t slot : empty_slots)
    out.problems.push_back(name + ": section " + std::to_string(slot) + " of the empty id left out");
  TrackShape shape;
  shape.id = *id;
  shape.num_paths = 1;
  shape.dynamic = true;
  shape.paths.push_back(TrackShapePath{0, 0, 0, 0, std::move(sections)});
  out.shapes.insert_or_assign(*id, std::move(shape));
}

// Calls read for children with the wanted name and skips the others whole, so brackets nested in
// them cannot be taken for the end of the list.
void read_list(TextCursor& c, std::string_view child, void (*read)(TextCursor&, TrackSections&),
               TrackSections& out) {
  std::string_view name;
  while (auto token = c.next_token()) {
    if (*token == ")") return;
    if (*token == "(") {
      if (named(name, child)) {
        read(c, out);
      } else {
        skip_block(c);
      }
      name = {};
      continue;
    }
    name = *token;
  }
}

}  // namespace

// The sign of the angle does not affect the length: 10 or -10 degrees at radius 500 gives about
// 87.27.
float track_curve_length(float radius, float angle_degrees) {
  // Single precision, in this order: the network's node lengths are built from these values.
  return std::fabs(angle_degrees) * 3.1415927f / 180.0f * radius;
}

// Entries of other replace those with the same id. Its error is not carried over, so the caller
// must check that first.
void TrackSections::merge(TrackSections&& other) {
  for (auto& [id, section] : other.sections) sections.insert_or_assign(id, section);
  for (auto& [id, shape] : other.shapes) shapes.insert_or_assign(id, std::move(shape));
  for (std::string& problem : other.problems) problems.push_back(std::move(problem));
}

void TrackSections::drop_unresolved_paths() {
  std::map<uint32_t, uint32_t> unresolved;  // shape id to its first missing section, in id order
  for (const auto& [id, shape] : shapes) {
    // Shapes from the TrackShapes list are kept even when they name an unknown section.
    if (!shape.dynamic) continue;
    for (const TrackShapePath& path : shape.paths)
      for (const uint32_t s : path.sections)
        if (!sections.contains(s) && !unresolved.contains(id)) unresolved[id] = s;
  }
  // Erasing waits for this second pass, because the first one is still iterating over shapes.
  for (const auto& [id, missing] : unresolved) {
    problems.push_back("dynamic track shape " + std::to_string(id) + ": names missing section " +
                       std::to_string(missing) + ", left out");
    shapes.erase(id);
  }
}

// Null for an unknown id. The pointer leads into the table, so it must not be used after that
// entry is erased or this object is gone.
const TrackSection* TrackSections::find_section(uint32_t id) const {
  const auto it = sections.find(id);
  return it == sections.end() ? nullptr : &it->second;
}

const TrackShape* TrackSections::find_shape(uint32_t id) const {
  const auto it = shapes.find(id);
  return it == shapes.end() ? nullptr : &it->second;
}

TrackSections parse_tsection(std::string_view bytes) {
  TrackSections result;
  const auto text = route_text_utf8(bytes, &result.error);
  if (!text) return result;
  TextCursor cursor{*text, 0};
  std::string_view name;
  while (auto token = cursor.next_token()) {
    // A stray closing bracket at the top level is ignored, and the blocks after it are still read.
    if (*token == ")") continue;
    if (*token == "(") {
      if (named(name, "TrackSections")) {
        read_list(cursor, "TrackSection", read_section, result);
      } else if (named(name, "TrackShapes")) {
        read_list(cursor, "TrackShape", read_shape, result);
      } else if (named(name, "SectionIdx")) {
        // At the top level SectionIdx is a list of TrackPath blocks, unlike the SectionIdx child
        // inside a shape, which is a single path.
        read_list(cursor, "TrackPath", read_track_path, result);
      } else {
        skip_block(cursor);
      }
      name = {};
      continue;
    }
    name = *token;
  }
  return result;
}

TrackSections load_tsection(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  TrackSections result;
  const auto common_path = core::VirtualPath::parse("GLOBAL/tsection.dat");
  std::string error;
  const auto common = common_path ? vfs.read(*common_path, &error) : std::nullopt;
  if (!common) {
    result.error = std::move(error);
    return result;
  }
  result = parse_tsection(*common);
  // The route's own file is optional. If it cannot be read or its parse reports an error, none of
  // it is merged and the common table stands.
  if (const auto own_path = route_folder.join("tsection.dat")) {
    if (const auto own = vfs.read(*own_path)) {
      TrackSections own_sections = parse_tsection(*own);
      if (own_sections.error.empty()) result.merge(std::move(own_sections));
    }
  }
  // Has to follow the merge, since a path in one file may use sections defined in the other.
  result.drop_unresolved_paths();
  return result;
}

}  // namespace tarvelo::formats

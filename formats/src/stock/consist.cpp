/*
 * Finds consist files in the virtual file system and turns their engine and wagon blocks into an
 * ordered list of entries. Loading by name goes from lookup to raw bytes to parsing, and a failed
 * step leaves its message in the returned definition's error field. Parsing keeps two copies of
 * the text with matching byte positions, one lower-cased for searching and one that preserves the
 * spelling of file and folder names. Lookup tries direct paths first and falls back on the
 * recursive folder listing.
 */
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/core/ascii.h"

#include <unordered_set>

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/rolling_stock_text.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {
namespace {

std::string_view body_of(std::string_view text, StfRange r) { return text.substr(r.begin, r.end - r.begin); }

std::optional<StfRange> block(std::string_view text, std::string_view name, StfRange within) {
  return find_stf_block(text, name, within);
}

// An absent block gives 0, the same as a written 0.
std::int32_t truncated_number(std::string_view text, const std::optional<StfRange>& r) {
  return r ? saturate_to_i32(parse_stf_number(body_of(text, *r))) : 0;
}

FreightAnimation parse_freight_animation(std::string_view text, StfRange body) {
  FreightAnimation f;
  if (auto shape = block(text, "freightanimshape", body)) {
    StfValueCursor c(text, shape);
    f.shape = c.next_token();
    // The cursor has moved past the shape name, so the rest starts at the number; a negative one
    // becomes 0.
    f.shape_value = std::max(0, saturate_to_i32(parse_stf_number(c.remaining())));
  }
  StfValueCursor pos(text, block(text, "freightanimposition", body));
  for (float& v : f.position) v = narrow_to_float(pos.next_number());
  if (auto mass = block(text, "freightanimmass", body))
    f.mass = narrow_to_float(parse_stf_measure(body_of(text, *mass)));
  if (auto volume = block(text, "freightanimvolume", body))
    f.volume = narrow_to_float(parse_stf_number(body_of(text, *volume)));
  f.cargo_type = StfValueCursor(text, block(text, "freightanimcargotype", body)).next_token();
  f.cargo_id = truncated_number(text, block(text, "freightanimcargoid", body));
  return f;
}

// `spelled` is the text before lower-casing, byte for byte in the same places.
ConsistDefinition::Entry parse_entry(std::string_view text, std::string_view spelled, StfRange body,
                                     bool engine) {
  ConsistDefinition::Entry e;
  e.engine = engine;
  e.uid = truncated_number(text, block(text, "uid", body));
  const std::optional<StfRange> names = block(text, engine ? "enginedata" : "wagondata", body);
  StfValueCursor data(text, names);
  e.file = data.next_token();
  e.folder = data.next_token();
  // Ranges found in the lower-cased text are applied to the original spelling here. Both cursors
  // must take the file first and then the folder, or the pairs would not match.
  StfValueCursor as_written(spelled, names);
  e.file_as_written = as_written.next_token();
  e.folder_as_written = as_written.next_token();
  e.flip = block(text, "flip", body).has_value();
  e.cold = engine && block(text, "cold", body).has_value();
  if (auto hb = block(text, "handbrakepercent", body)) {
    e.hand_brake_percent = narrow_to_float(StfValueCursor(text, hb).next_number());
    // Lets callers tell a written 0 percent from an absent block.
    e.has_hand_brake_percent = true;
  }
  // Keeps the low two bits: 5 becomes 1, 4 becomes 0 and -1 becomes 3.
  if (auto drag = block(text, "placedrag", body))
    e.place_drag = static_cast<std::uint8_t>(saturate_to_i64(parse_stf_number(body_of(text, *drag))) & 3);
  if (auto shoes = block(text, "tarvbrakeshoes", body)) {
    StfValueCursor c(text, shoes);
    BrakeShoeKind first = brake_shoe_kind_from_name(c.next_token());
    BrakeShoeKind second = brake_shoe_kind_from_name(c.next_token());
    // One name serves both places: when the second is not recognised, it copies the first.
    e.brake_shoes = {first, second == BrakeShoeKind::none ? first : second};
  }
  for (const StfRange& anim : find_stf_blocks(text, "freightanim", body))
    e.freight_animations.push_back(parse_freight_animation(text, anim));
  return e;
}

}  // namespace

// Looks for fragments in a fixed order, so a name holding both "composite" and "disc" gives
// composite. A name with no known fragment, such as an empty one, gives none.
BrakeShoeKind brake_shoe_kind_from_name(std::string_view name) {
  std::string lower = core::to_lower_utf8(name);
  auto has = [&](std::string_view s) { return lower.find(s) != std::string::npos; };
  if (has("cast")) return BrakeShoeKind::cast_iron;
  if (has("composite")) return BrakeShoeKind::composite;
  if (has("disc") || has("disk")) return BrakeShoeKind::disc;
  if (has("wood")) return BrakeShoeKind::wood;
  return BrakeShoeKind::none;
}

// Each text returned here reads back to the same kind through brake_shoe_kind_from_name, so the
// fragments there and the names here must change together.
const char* brake_shoe_kind_name(BrakeShoeKind kind) {
  switch (kind) {
    case BrakeShoeKind::cast_iron:
      return "cast_iron";
    case BrakeShoeKind::composite:
      return "composite";
    case BrakeShoeKind::disc:
      return "disc";
    case BrakeShoeKind::wood:
      return "wood";
    default:
      return "";
  }
}

ConsistDefinition parse_consist(std::string_view bytes) {
  ConsistDefinition def;
  const std::optional<std::string> spelled = read_text_utf8(bytes, &def.error);
  if (!spelled) return def;
  std::string text = *spelled;
  // Lowering ASCII letters alone keeps the byte count, so offsets stay valid in the original
  // spelling; a full Unicode lowering could shift them.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Has to precede the searches, or keywords inside comments could be found as blocks.
  blank_stf_comments(text);
  const StfRange whole{0, text.size()};
  auto cfg = find_stf_block(text, "traincfg", whole);
  if (!cfg) {
    def.error = "no TrainCfg block";
    return def;
  }
  def.name = read_stf_token(text, cfg->begin, cfg->end);
  // Searched in the whole text, so this and the durability below also count outside the TrainCfg
  // block.
  def.max_velocity =
      narrow_to_float(StfValueCursor(text, find_stf_block(text, "maxvelocity", whole)).next_number());
  if (auto d = find_stf_block(text, "durability", whole))
    def.durability = narrow_to_float(StfValueCursor(text, d).next_number());
  std::size_t pos = cfg->begin;
  while (pos < cfg->end) {
    auto engine = find_stf_block(text, "engine", {pos, cfg->end});
    auto wagon = find_stf_block(text, "wagon", {pos, cfg->end});
    if (!engine && !wagon) break;
    // The block that starts first wins, which keeps engines and wagons in file order: with an
    // engine at 200 and a wagon at 120, the wagon is taken now and the engine on a later round.
    bool is_engine = engine && (!wagon || engine->begin < wagon->begin);
    StfRange body = is_engine ? *engine : *wagon;
    ConsistDefinition::Entry entry = parse_entry(text, *spelled, body, is_engine);
    if (!entry.file.empty()) def.entries.push_back(std::move(entry));
    // Resuming past the whole body keeps anything nested in an entry from being taken as another
    // car, and moves the search forward on each round.
    pos = body.end + 1;
  }
  // Also reached when the cars present had no file name, since those are dropped above. The name
  // and speed already read stay in the result.
  if (def.entries.empty()) def.error = kConsistWithoutCars;
  return def;
}

std::vector<ListedConsistFile> list_consist_files(const core::Vfs& vfs) {
  std::vector<ListedConsistFile> consists;
  std::vector<core::VirtualPath> stack;
  // The stack is last in, first out, so TRAINS/CONSISTS and its sub-folders are walked before
  // TRAINS/CONSISTS_RTS. For a name found more than once, the first one met is listed.
  for (const char* start : {"TRAINS/CONSISTS_RTS", "TRAINS/CONSISTS"})
    if (auto path = core::VirtualPath::parse(start)) stack.push_back(std::move(*path));
  std::unordered_set<std::string> seen;
  while (!stack.empty()) {
    // Moved out before the pop, because pushing sub-folders below may reallocate the stack.
    const core::VirtualPath folder = std::move(stack.back());
    stack.pop_back();
    for (core::VfsName& child : vfs.list_names(folder)) {
      if (child.is_directory) {
        stack.push_back(std::move(child.path));
        continue;
      }
      const std::string_view name = child.path.file_name();
      if (name.size() < 4 || core::to_lower_ascii(std::string(name.substr(name.size() - 4))) != ".con")
        continue;
      // The name is a view into the child's path, so this copy must be made before that path is
      // moved.
      std::string consist(name.substr(0, name.size() - 4));
      if (seen.insert(core::to_lower_ascii(consist)).second)
        consists.push_back({std::move(consist), std::move(child.path)});
    }
  }
  return consists;
}

// A name with a slash of either kind is taken as a full path, extension included, and gets no
// further search. Other names are tried directly in the two main folders, then matched against the
// listing without regard to ASCII case.
std::optional<core::VirtualPath> find_consist_file(const core::Vfs& vfs, std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    std::string text(name);
    for (char& c : text)
      if (c == '\\') c = '/';
    auto path = core::VirtualPath::parse(text);
    if (path && vfs.exists(*path)) return path;
    return std::nullopt;
  }
  std::string_view base = name;
  if (name.size() > 4 && core::to_lower_utf8(name.substr(name.size() - 4)) == ".con")
    base = name.substr(0, name.size() - 4);
  for (std::string_view prefix :
       {std::string_view("TRAINS/CONSISTS_RTS/"), std::string_view("TRAINS/CONSISTS/")}) {
    auto path = core::VirtualPath::parse(std::string(prefix) + std::string(base) + ".con");
    if (path && vfs.exists(*path)) return path;
  }
  // The lists offer the consists of sub-folders too, by their names alone.
  const std::string wanted = core::to_lower_ascii(std::string(base));
  // The listing is a temporary that lives until the loop ends, so its path can be moved out.
  for (ListedConsistFile& listed : list_consist_files(vfs))
    if (core::to_lower_ascii(listed.name) == wanted) return std::move(listed.file);
  return std::nullopt;
}

ConsistDefinition load_consist(const core::Vfs& vfs, std::string_view name) {
  // Failures carry the requested name, so the caller can still tell which consist was meant.
  auto not_loaded = [&](std::string error) {
    ConsistDefinition def;
    def.name = std::string(name);
    def.error = std::move(error);
    return def;
  };
  auto path = find_consist_file(vfs, name);
  if (!path) return not_loaded(std::string(kConsistNotFound));
  std::string error;
  auto bytes = vfs.read(*path, &error);
  if (!bytes) return not_loaded(error);
  ConsistDefinition def = parse_consist(*bytes);
  // Covers files that give no name as well as parses that stopped before reading one.
  if (def.name.empty()) def.name = std::string(name);
  return def;
}

}  // namespace tarvelo::formats

/*
 * Reads the track database of a route, its nodes and its items, from nested blocks of text. One
 * cursor moves forward through the text, and each handler consumes the block it is given up to the
 * closing ")", because the caller goes on reading right behind it. Nodes and items are stored at
 * the position given by their own number, so lookups are direct and gaps are possible. The numbers
 * are limited by the length of the text, which bounds the size of the lists.
 */
#include "tarvelo/formats/route/track_database.h"

#include "route_folder_files.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/cursor_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

#include <algorithm>
#include <array>

namespace tarvelo::formats {
namespace {

using Values = std::vector<std::string_view>;

// A word that is missing counts as zero, here and in the helpers below, so short blocks need no
// length checks.
double decimal(const Values& v, size_t i) { return i < v.size() ? whole_double_or_zero(v[i]) : 0.0; }
uint32_t unsigned_at(const Values& v, size_t i) { return saturate_to_u32(decimal(v, i)); }
int32_t signed_at(const Values& v, size_t i) { return truncate_low32(decimal(v, i)); }
float float_at(const Values& v, size_t i) { return narrow_to_float(decimal(v, i)); }
uint32_t hex_at(const Values& v, size_t i) { return i < v.size() ? parse_hex_u32_whole(v[i]) : 0; }

// The bare words of the block the cursor stands in, up to its ")"; nested blocks are skipped
// (their names still count as values).
void read_values(TextCursor& c, Values& values) {
  // Clearing keeps the vector's capacity, so reusing one list avoids an allocation per block.
  values.clear();
  while (auto token = c.next_token()) {
    if (*token == ")") break;
    if (*token == "(") {
      skip_block(c);
      continue;
    }
    values.push_back(*token);
  }
}

// Calls on_block(name) at each "(" of the block the cursor stands in (the handler consumes the
// child up to its ")"), until the block's own ")". Bare words only name the next block.
template <typename OnBlock>
void read_children(TextCursor& c, OnBlock on_block) {
  std::string_view name;
  while (auto token = c.next_token()) {
    if (*token == ")") return;
    if (*token == "(") {
      on_block(name);
      // Forgets the name, so a following "(" without a word of its own does not inherit it.
      name = {};
      continue;
    }
    name = *token;
  }
}

bool named(std::string_view name, std::string_view keyword) { return equals_ascii_nocase(name, keyword); }

// Fills the database passed in, which must outlive the reader. limit_ is the first node or item
// number that is refused, and values_ is the word list shared by all handlers.
class Reader {
 public:
  Reader(TrackDatabase& db, size_t text_size) : db_(db), limit_(track_db_entry_limit(text_size)) {}

  // A second TrackDB block adds to the same lists, and entries with numbers already used replace
  // the earlier ones.
  void track_db(TextCursor& c) {
    read_children(c, [&](std::string_view name) {
      if (named(name, "Serial")) {
        db_.serial = unsigned_at(values(c), 0);
      } else if (named(name, "TrackNodes")) {
        read_children(c, [&](std::string_view child) {
          if (named(child, "TrackNode")) {
            track_node(c);
          } else {
            skip_block(c);
          }
        });
      } else if (named(name, "TrItemTable")) {
        // Every child block is taken as an item, whatever its name; track_item_kind_from_name
        // gives unknown ones the kind Other.
        read_children(c, [&](std::string_view child) { item(c, child); });
      } else {
        skip_block(c);
      }
    });
  }

 private:
  // The first word is the node's index, and the child blocks after it may come in any order. The
  // node is built locally and stored only at the end, once its index is known to be acceptable.
  void track_node(TextCursor& c) {
    auto first = c.next_token();
    if (!first || *first == ")") return;  // an empty block: no index, nothing to read
    TrackNode node;
    if (*first == "(") {
      skip_block(c);  // no index; the node is read and dropped
    } else {
      node.index = static_cast<uint32_t>(truncate_low32(whole_double_or_zero(*first)));
    }
    read_children(c, [&](std::string_view name) {
      if (named(name, "TrVectorNode")) {
        node.kind = kTrackVectorNode;
        read_children(c, [&](std::string_view child) {
          if (named(child, "TrVectorSections")) {
            vector_sections(values(c), node.sections);
          } else if (named(child, "TrItemRefs")) {
            read_children(c, [&](std::string_view ref) {
              if (named(ref, "TrItemRef")) {
                // Refers to the shared list and is valid only until the next call of values().
                const Values& v = values(c);
                if (!v.empty()) node.item_refs.push_back(unsigned_at(v, 0));
              } else {
                skip_block(c);
              }
            });
          } else {
            skip_block(c);
          }
        });
      } else if (named(name, "TrJunctionNode")) {
        node.kind = kTrackJunctionNode;
        const Values& v = values(c);
        node.first_value = unsigned_at(v, 0);
        node.shape = unsigned_at(v, 1);
        node.third_value = unsigned_at(v, 2);
      } else if (named(name, "TrEndNode")) {
        node.kind = kTrackEndNode;
        // Nothing inside is used, but the block still has to be consumed.
        skip_block(c);
      } else if (named(name, "UiD")) {
        const Values& v = values(c);
        TrackUid& u = node.uid;
        // Words 0 to 11 are laid out by position; word 3 is not stored.
        u.world_tile_x = signed_at(v, 0);
        u.world_tile_z = signed_at(v, 1);
        u.world_id = unsigned_at(v, 2);
        u.tile_x = signed_at(v, 4);
        u.tile_z = signed_at(v, 5);
        u.x = float_at(v, 6);
        u.y = float_at(v, 7);
        u.z = float_at(v, 8);
        u.ax = float_at(v, 9);
        u.ay = float_at(v, 10);
        u.az = float_at(v, 11);
        node.has_uid = true;
      } else if (named(name, "TrPins")) {
        track_pins(c, node);
      } else {
        skip_block(c);
      }
    });
    // Index 0 means no node. The upper bound is tested before the resize, so a huge number in the
    // text cannot demand a huge list.
    if (node.index == 0 || node.index >= limit_) return;
    // Grows just far enough: index 5 in an empty list makes six entries, and those not yet read
    // stay default nodes, which node() reports as absent.
    if (db_.nodes.size() <= node.index) db_.nodes.resize(size_t{node.index} + 1);
    db_.nodes[node.index] = std::move(node);
  }

  // Word 0 is the number of sections, followed by 16 words for each. The loop stops at the last
  // section that is complete: a count of 3 with 40 words yields two, since the third would need
  // 49.
  static void vector_sections(const Values& v, std::vector<TrackVectorSection>& out) {
    if (v.empty()) return;
    const double count = decimal(v, 0);
    // Written as a negation so that NaN is turned away too.
    if (!(count >= 1.0)) return;
    // Capped before the cast, as a double too large for uint64_t has no defined conversion. The
    // word count ends the loop long before that.
    const uint64_t n = count >= 1e18 ? uint64_t{1} << 60 : static_cast<uint64_t>(count);
    for (uint64_t i = 0; i < n && 16 * (i + 1) + 1 <= v.size(); ++i) {
      // Start of section i: 1 for the first, 17 for the second. The word at b + 7 is not stored.
      const size_t b = static_cast<size_t>(16 * i + 1);
      TrackVectorSection s;
      s.section = unsigned_at(v, b);
      s.shape = unsigned_at(v, b + 1);
      s.world_tile_x = signed_at(v, b + 2);
      s.world_tile_z = signed_at(v, b + 3);
      s.world_id = unsigned_at(v, b + 4);
      s.flag1 = unsigned_at(v, b + 5);
      s.flag2 = unsigned_at(v, b + 6);
      s.tile_x = signed_at(v, b + 8);
      s.tile_z = signed_at(v, b + 9);
      s.x = float_at(v, b + 10);
      s.y = float_at(v, b + 11);
      s.z = float_at(v, b + 12);
      s.ax = float_at(v, b + 13);
      s.ay = float_at(v, b + 14);
      s.az = float_at(v, b + 15);
      out.push_back(s);
    }
  }

  // TrPins: words directly before "(" name child blocks, a word directly before the closing
  // ")" is dropped, every other word is a count.
  void track_pins(TextCursor& c, TrackNode& node) {
    // Kept apart from values_, which each TrPin block read in between overwrites.
    Values counts;
    auto token = c.next_token();
    while (token && *token != ")") {
      if (*token == "(") {
        skip_block(c);
        token = c.next_token();
        continue;
      }
      // One word of lookahead tells a block name from a count. In "1 1 TrPin ( 5 0 ) )" both ones
      // are followed by a word and become counts, while TrPin is followed by "(" and gives the pin
      // 5, 0.
      auto after = c.next_token();
      if (!after || *after == ")") break;
      if (*after == "(") {
        if (named(*token, "TrPin")) {
          const Values& v = values(c);
          node.pins.push_back({unsigned_at(v, 0), unsigned_at(v, 1)});
        } else {
          skip_block(c);
        }
        token = c.next_token();
        continue;
      }
      counts.push_back(*token);
      // The lookahead word has been consumed from the cursor, so it must become the current word
      // or it would be lost.
      token = std::move(after);
    }
    // A count that is absent leaves the node's default untouched.
    if (!counts.empty()) node.in_pins = static_cast<uint32_t>(signed_at(counts, 0));
    if (counts.size() >= 2) node.out_pins = static_cast<uint32_t>(signed_at(counts, 1));
  }

  // The children may come in any order and are gathered in a local item, which is stored only if
  // it had a TrItemId below the limit. Unlike nodes, items may have the number 0.
  void item(TextCursor& c, std::string_view block_name) {
    TrackItem it;
    it.kind = track_item_kind_from_name(block_name);
    it.block_name = block_name;
    bool has_id = false;
    read_children(c, [&](std::string_view name) {
      if (named(name, "TrSignalDirs")) {
        read_children(c, [&](std::string_view child) {
          if (named(child, "TrSignalDir")) {
            const Values& v = values(c);
            it.signal_dirs.push_back(
                {unsigned_at(v, 0), unsigned_at(v, 1), unsigned_at(v, 2), unsigned_at(v, 3)});
          } else {
            skip_block(c);
          }
        });
        // This block is already consumed; falling through to values() would swallow words that
        // belong to the item.
        return;
      }
      // Read before the name is tested, so blocks of unknown name are consumed as well.
      const Values& v = values(c);
      if (named(name, "TrItemId")) {
        it.id = unsigned_at(v, 0);
        has_id = true;
      } else if (named(name, "TrItemSData")) {
        it.distance = float_at(v, 0);
        it.sdata_flags = hex_at(v, 1);
      } else if (named(name, "TrItemRData")) {
        // TrItemRData takes precedence for the item's position: it overwrites one set from
        // TrItemPData, and the test further down stops the reverse. The result is the same in
        // either order.
        it.has_position = it.has_rdata = true;
        it.x = it.rdata_x = float_at(v, 0);
        it.y = it.rdata_y = float_at(v, 1);
        it.z = it.rdata_z = float_at(v, 2);
        it.tile_x = it.rdata_tile_x = signed_at(v, 3);
        it.tile_z = it.rdata_tile_z = signed_at(v, 4);
      } else if (named(name, "TrItemPData")) {
        it.has_pdata = true;
        it.pdata_x = float_at(v, 0);
        it.pdata_z = float_at(v, 1);
        it.pdata_tile_x = signed_at(v, 2);
        it.pdata_tile_z = signed_at(v, 3);
        // Stands in only while there is no other position. It has no height, so y is left as it
        // was.
        if (!it.has_position) {
          it.has_position = true;
          it.x = it.pdata_x;
          it.z = it.pdata_z;
          it.tile_x = it.pdata_tile_x;
          it.tile_z = it.pdata_tile_z;
        }
      } else if (named(name, "TrSignalType")) {
        it.signal_flags = hex_at(v, 0);
        it.signal_direction = unsigned_at(v, 1);
        it.signal_data = float_at(v, 2);
        if (v.size() >= 4) it.name = v[3];
      } else if (named(name, "SpeedpostTrItemData")) {
        // Keeps the numbers undecoded; decode_speed_post works out their meaning from the flags in
        // the first.
        for (size_t i = 0; i < v.size(); ++i) it.speedpost_values.push_back(float_at(v, i));
      } else if (named(name, "PlatformTrItemData") || named(name, "SidingTrItemData")) {
        it.platform_flags = hex_at(v, 0);
        if (v.size() >= 2) it.linked_item = unsigned_at(v, 1);
      } else if (named(name, "PlatformMinWaitingTime")) {
        it.min_waiting_time = unsigned_at(v, 0);
      } else if (named(name, "PlatformNumPassengersWaiting")) {
        it.passengers_waiting = unsigned_at(v, 0);
      } else if (named(name, "CrossoverTrItemData")) {
        it.crossover_first = unsigned_at(v, 0);
        it.crossover_second = unsigned_at(v, 1);
      } else if (named(name, "PickupTrItemData")) {
        it.pickup_value = float_at(v, 0);
        it.pickup_flags = hex_at(v, 1);
      } else if (named(name, "PlatformName") || named(name, "SidingName")) {
        if (!v.empty()) it.name = v[0];
      } else if (named(name, "Station")) {
        if (!v.empty()) it.station = v[0];
      }
    });
    if (!has_id || it.id >= limit_) return;
    // Grows to hold this id and leaves default items in the gaps. A repeated id replaces the
    // earlier item.
    if (db_.items.size() <= it.id) db_.items.resize(size_t{it.id} + 1);
    db_.items[it.id] = std::move(it);
  }

  // The words of the block the cursor stands in, in one list kept for the whole read: every
  // block's words are used up before the next block's are read.
  const Values& values(TextCursor& c) {
    read_values(c, values_);
    return values_;
  }

  TrackDatabase& db_;
  uint32_t limit_;
  Values values_;
};

}  // namespace

std::string_view track_item_kind_name(uint32_t kind) {
  static constexpr std::string_view kNames[] = {"empty",       "signal",         "speed post", "platform",
                                                "siding",      "level crossing", "crossover",  "pickup",
                                                "car spawner", "sound region",   "hazard"};
  // Only the low byte selects the name: 0x101 is shown as "signal", and a low byte of 11 or more
  // as "other".
  const uint32_t low = kind & 0xFFu;
  return low < std::size(kNames) ? kNames[low] : "other";
}

TrackItemKind track_item_kind_from_name(std::string_view block_name) {
  // The position in this list is cast to TrackItemKind, so the order must follow the enum's
  // values, and the names in track_item_kind_name have to keep the same order.
  static constexpr std::array<std::string_view, 11> kNames = {
      "EmptyItem",     "SignalItem", "SpeedPostItem",  "PlatformItem",    "SidingItem", "LevelCrItem",
      "CrossoverItem", "PickupItem", "CarSpawnerItem", "SoundRegionItem", "HazzardItem"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (equals_ascii_nocase(block_name, kNames[i])) return static_cast<TrackItemKind>(i);
  }
  return TrackItemKind::Other;
}

uint32_t track_db_entry_limit(size_t text_size) {
  // Every real node or item takes far more than eight bytes of text, so a file cannot number
  // its entries beyond this without leaving most positions empty.
  const uint64_t by_size = 1024 + uint64_t{text_size} / 8;
  return static_cast<uint32_t>(std::min<uint64_t>(by_size, kMaxTrackDbEntries));
}

// Returns null for 0, for numbers past the end and for gaps, which are recognised by a stored
// index that differs from their position. The pointer refers into nodes and is invalid once that
// list grows.
const TrackNode* TrackDatabase::node(uint32_t index) const {
  if (index == 0 || index >= nodes.size()) return nullptr;
  const TrackNode& n = nodes[index];
  return n.index == index ? &n : nullptr;
}

TrackDatabase parse_track_db(std::string_view bytes) {
  TrackDatabase db;
  const auto text = route_text_utf8(bytes, &db.error);
  if (!text) return db;
  TextCursor cursor{*text, 0};
  Reader reader(db, text->size());
  bool found = false;
  std::string_view name;
  while (auto token = cursor.next_token()) {
    // A stray ")" at the top level is passed over, so the blocks after it are still read.
    if (*token == ")") continue;
    if (*token == "(") {
      if (named(name, "TrackDB")) {
        found = true;
        reader.track_db(cursor);
      } else {
        // Other top-level blocks are skipped whole, so a TrackDB nested inside one is not found.
        skip_block(cursor);
      }
      name = {};
      continue;
    }
    name = *token;
  }
  if (!found) db.error = "No TrackDB block.";
  return db;
}

// Each failure, whether no file, an unreadable one or a text without a TrackDB block, is reported
// in the error field of an otherwise returned database.
TrackDatabase find_track_db(const core::Vfs& vfs, const core::VirtualPath& folder) {
  TrackDatabase db;
  const auto file = find_route_folder_file(vfs, folder, ".tdb");
  if (!file) {
    db.error = "No .tdb in " + folder.text;
    return db;
  }
  std::string error;
  const auto bytes = vfs.read(*file, &error);
  if (!bytes) {
    db.error = std::move(error);
    return db;
  }
  return parse_track_db(*bytes);
}

}  // namespace tarvelo::formats

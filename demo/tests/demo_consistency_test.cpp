// The demo route holds together: the world's objects stand where the track database puts the
// track and items they belong to, and every name one file gives another resolves.

#include "demo_root.h"

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/terrain/world_placement.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <cmath>
#include <map>
#include <set>

namespace tarvelo::demo {
namespace {

using testing::vpath;

// Members are initialised in the order they are declared, so vfs has to stay first and folder
// second: the loaders below read through both. Load errors are kept in the loaded objects, so a
// test looks at db.error before it relies on the nodes.
struct Route {
  std::unique_ptr<core::Vfs> vfs = testing::mount_demo_root();
  core::VirtualPath folder = vpath("ROUTES/Demo");
  formats::TrackDatabase db = formats::find_track_db(*vfs, folder);
  formats::TrackSections sections = formats::load_tsection(*vfs, folder);
  // The one tile that object() searches. An object placed in another tile would count as absent,
  // so track laid beyond this tile needs another load here.
  formats::WorldTile tile = formats::load_world_tile(*vfs, vpath("ROUTES/Demo/WORLD/w+000000+000000.w"));

  // A linear search in which the first object with the uid wins. The pointer leads into tile and
  // is valid as long as this Route lives; null means that no object has the uid, so callers assert
  // on it before they use it.
  const formats::WorldObjectPlacement* object(uint32_t uid) const {
    for (const auto& o : tile.objects) {
      if (o.uid == uid) return &o;
    }
    return nullptr;
  }
};

// Each axis is compared on its own, so two points can pass while about 0.017 apart along the
// diagonal. A NaN coordinate makes its comparison false and so counts as not near.
bool near(double ax, double ay, double az, double bx, double by, double bz) {
  return std::fabs(ax - bx) < 0.01 && std::fabs(ay - by) < 0.01 && std::fabs(az - bz) < 0.01;
}

TEST(DemoRoute, TrackNetworkIsClosedAndMatchesTheWorld) {
  const Route r;
  ASSERT_TRUE(r.db.error.empty()) << r.db.error;
  size_t vectors = 0, junctions = 0, ends = 0;
  for (const auto& node : r.db.nodes) {
    // Entry 0 is passed over: without this it would land in the last branch and be counted as an
    // end.
    if (node.index == 0) continue;
    // Every pin is answered by a pin of the linked node that points back.
    for (const auto& pin : node.pins) {
      const auto* other = r.db.node(pin.node);
      ASSERT_NE(other, nullptr) << "node " << node.index;
      bool back = false;
      // If node 1 has a pin to node 4, one of node 4's pins has to name node 1. A link known to
      // one side only would let a walk along the track go in but not back.
      for (const auto& p : other->pins) back = back || p.node == node.index;
      EXPECT_TRUE(back) << "node " << node.index << " -> " << pin.node;
    }
    if (node.kind == formats::kTrackVectorNode) {
      ++vectors;
      EXPECT_EQ(node.pins.size(), 2u);
      for (const auto& s : node.sections) {
        ASSERT_TRUE(r.sections.find_section(s.section)) << s.section;
        const auto* shape = r.sections.find_shape(s.shape);
        ASSERT_TRUE(shape) << s.shape;
        // The section's world_id is the uid of the track object drawn for it, which ties the
        // database to the world tile.
        const auto* o = r.object(s.world_id);
        ASSERT_TRUE(o) << "no world object " << s.world_id;
        EXPECT_EQ(o->kind, formats::kWorldTrackObj);
        EXPECT_EQ(o->file_name.generic_string(), shape->file_name);
        // A node that runs into a switch from a branch ends with the switch's road: that
        // section belongs to the switch standing at the node's end, not at the section's start.
        const auto* ahead = &s == &node.sections.back() ? r.db.node(node.pins[1].node) : nullptr;
        // ahead is null for all but the node's last section, which is picked out by address, so
        // the loop has to hold sections by reference. The position check is waived only when the
        // junction reached through the second pin carries this section's world id; a last section
        // with an object of its own is still measured.
        const bool switch_ahead =
            ahead && ahead->kind == formats::kTrackJunctionNode && ahead->uid.world_id == s.world_id;
        EXPECT_TRUE(switch_ahead || near(o->x, o->y, o->z, s.x, s.y, s.z))
            << "object " << o->uid << " is off its section";
      }
    } else if (node.kind == formats::kTrackJunctionNode) {
      ++junctions;
      EXPECT_EQ(node.pins.size(), 3u);
      const auto* shape = r.sections.find_shape(node.shape);
      // Two paths in the shape go with the three pins: one shared leg and two that part from it.
      ASSERT_TRUE(shape && shape->paths.size() == 2) << node.shape;
      const auto* o = r.object(node.uid.world_id);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->file_name.generic_string(), shape->file_name);
      EXPECT_TRUE(near(o->x, o->y, o->z, node.uid.x, node.uid.y, node.uid.z));
    } else {
      // Whatever is neither vector nor junction is counted as an end, so a node of an unexpected
      // kind shows up in the totals below.
      ++ends;
    }
  }
  // These totals describe the demo's layout and change with it. They fit together: six vectors
  // have 12 pins, three junctions take 9 of them, and 3 are left for the ends at one pin each.
  EXPECT_EQ(vectors, 6u);
  EXPECT_EQ(junctions, 3u);
  EXPECT_EQ(ends, 3u);
  // Every shape the world places can be found, and every track shape has its file.
  for (const auto& o : r.tile.objects) {
    if (o.file_name.empty()) continue;
    const std::string name = o.file_name.generic_string();
    // A shape may lie in the route's own folder or in the shared one; either is enough.
    const bool found =
        r.vfs->exists(vpath("ROUTES/Demo/SHAPES/" + name)) || r.vfs->exists(vpath("GLOBAL/SHAPES/" + name));
    EXPECT_TRUE(found) << name;
  }
}

// Each track object turned as the viewer turns it (heading and grade) carries its section's start
// to the next section's start: a wrong turn shows as pieces buried in the ground or off the line.
TEST(DemoRoute, TrackObjectsRunAlongTheirSections) {
  const Route r;
  ASSERT_TRUE(r.db.error.empty()) << r.db.error;
  size_t checked = 0;
  for (const auto& node : r.db.nodes) {
    if (node.kind != formats::kTrackVectorNode) continue;
    // Written as k + 1 < size because size() - 1 would wrap round for a node without sections. The
    // last section has no successor in its node, so its end is not measured here.
    for (size_t k = 0; k + 1 < node.sections.size(); ++k) {
      const auto& s = node.sections[k];
      const auto& next = node.sections[k + 1];
      const auto* o = r.object(s.world_id);
      const auto* section = r.sections.find_section(s.section);
      ASSERT_TRUE(o && section) << s.world_id;
      // The angle is in degrees and its sign gives the side of the curve. The sign is dropped here
      // so that the distance forward stays positive, and copysign brings it back for the sideways
      // part.
      const float turn = std::fabs(section->angle) * 3.14159265f / 180.0f;
      // The section's end in the object's own frame, with the start at the origin and the track
      // leaving along +z. Radius 500 and angle 10 give x = 500 * (1 - 0.9848) = 7.6 and z = 500 *
      // 0.1736 = 86.8; angle -10 gives x = -7.6 and the same z. The w of 1 lets the transform's
      // translation apply.
      const glm::vec4 end =
          section->curved ? glm::vec4(std::copysign(section->radius * (1 - std::cos(turn)), section->angle),
                                      0, section->radius * std::sin(turn), 1)
                          : glm::vec4(0, 0, section->length, 1);
      const glm::vec4 at = renderer::world_item_transform(*o, {}) * end;
      EXPECT_TRUE(near(at.x, at.y, at.z, next.x, next.y, next.z))
          << "node " << node.index << " section " << k << " ends at " << at.x << " " << at.y << " " << at.z
          << ", the next starts at " << next.x << " " << next.y << " " << next.z;
      ++checked;
    }
  }
  // Keeps the test from passing on nothing: nodes of a single section add no checks at all.
  EXPECT_GT(checked, 15u);
}

TEST(DemoRoute, ItemsSignalsAndTheirWorldObjects) {
  const Route r;
  std::map<formats::TrackItemKind, int> kinds;
  // Reading a kind that did not occur gives 0 from the map, so an absent kind fails its comparison
  // below with a plain count.
  for (const auto& item : r.db.items) ++kinds[item.kind];
  EXPECT_EQ(kinds[formats::TrackItemKind::Signal], 3);
  EXPECT_EQ(kinds[formats::TrackItemKind::SpeedPost], 2);
  EXPECT_EQ(kinds[formats::TrackItemKind::Platform], 2);
  EXPECT_EQ(kinds[formats::TrackItemKind::Siding], 2);
  EXPECT_EQ(kinds[formats::TrackItemKind::LevelCrossing], 1);

  const auto config = formats::load_signal_config(*r.vfs, r.folder);
  const auto scripts = formats::load_signal_scripts(*r.vfs, r.folder, config);
  std::set<uint32_t> referenced;
  for (const auto& o : r.tile.objects) {
    // Objects refer to items in two ways, through track_items and through their signal units. Both
    // are gathered into a copy so that one loop checks them alike.
    std::vector<uint32_t> ids = o.track_items;
    for (const auto& unit : o.signal_units) ids.push_back(unit.track_item);
    if (o.kind == formats::kWorldSignal) {
      EXPECT_TRUE(config.find_signal_shape(o.file_name.generic_string())) << o.file_name;
      ASSERT_EQ(o.signal_units.size(), 1u);
    }
    for (uint32_t id : ids) {
      ASSERT_LT(id, r.db.items.size());
      // The id is used directly as an index, so items have to stand in the list at the position of
      // their id.
      const auto& item = r.db.items[id];
      referenced.insert(id);
      EXPECT_TRUE(near(o.x, o.y, o.z, item.rdata_x, item.rdata_y, item.rdata_z)) << "object " << o.uid;
      // An object that is neither signal nor speed post is taken for a level crossing. If another
      // kind of object is given track items, this choice needs a case for it.
      const auto want = o.kind == formats::kWorldSignal      ? formats::TrackItemKind::Signal
                        : o.kind == formats::kWorldSpeedpost ? formats::TrackItemKind::SpeedPost
                                                             : formats::TrackItemKind::LevelCrossing;
      EXPECT_EQ(item.kind, want) << "object " << o.uid;
    }
  }
  // Each signal item has the signal unit that stands at its place.
  const auto units = formats::load_route_signal_database(*r.vfs, r.folder);
  ASSERT_TRUE(units.error.empty()) << units.error;
  EXPECT_EQ(formats::match_signal_units(r.db, units, 0.0).size(), 3u);
  for (const auto& item : r.db.items) {
    const bool placed = item.kind == formats::TrackItemKind::Signal ||
                        item.kind == formats::TrackItemKind::SpeedPost ||
                        item.kind == formats::TrackItemKind::LevelCrossing;
    // The comparison works both ways: a signal, speed post or crossing item that no object refers
    // to fails, and so does a platform or siding item that an object does refer to.
    EXPECT_EQ(referenced.count(item.id) == 1, placed) << "item " << item.id;
    if (item.kind == formats::TrackItemKind::Signal) {
      EXPECT_TRUE(config.find_signal_type(item.name)) << item.name;
      EXPECT_TRUE(scripts.find_script(item.name)) << item.name;
    }
    // Items that do not decode as a speed post give nothing and are passed over.
    if (auto post = formats::decode_speed_post(item)) {
      EXPECT_TRUE(post->limit && post->speed > 10);
    }
    if (item.kind == formats::TrackItemKind::Platform || item.kind == formats::TrackItemKind::Siding) {
      ASSERT_LT(item.linked_item, r.db.items.size());
      // Platform and siding items come in pairs that name each other: if item 5 links to 6, item 6
      // has to link to 5.
      EXPECT_EQ(r.db.items[item.linked_item].linked_item, item.id);
    }
  }
}

TEST(DemoRoute, PathsActivityAndConsistsResolve) {
  const Route r;
  std::vector<std::array<double, 3>> places;  // track node positions
  for (const auto& n : r.db.nodes) {
    if (n.kind == formats::kTrackJunctionNode) places.push_back({n.uid.x, n.uid.y, n.uid.z});
  }
  const auto paths = formats::list_route_paths(*r.vfs, r.folder);
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& path : paths) {
    for (const auto& p : path.points) {
      // Only points of kind 2 have to lie on a junction; the path's other points are not compared
      // with the track.
      if (p.kind != 2) continue;
      bool on_junction = false;
      for (const auto& j : places) on_junction = on_junction || near(p.x, p.y, p.z, j[0], j[1], j[2]);
      EXPECT_TRUE(on_junction) << path.name;
    }
  }
  const auto act = formats::load_activity(*r.vfs, r.folder, "Demo_Goods");
  ASSERT_TRUE(act && act->activity.player_service());
  // Points into act, which therefore has to outlive it.
  const auto* service = act->activity.player_service();
  bool path_exists = false;
  for (const auto& p : paths) path_exists = path_exists || p.name == service->path;
  EXPECT_TRUE(path_exists) << service->path;
  ASSERT_EQ(service->trains.size(), 1u);

  const auto route = formats::find_route_file(*r.vfs, r.folder);
  ASSERT_TRUE(route.start);
  for (const char* name : {"Demo_Goods", "Demo_Light"}) {
    const auto con = formats::load_consist(*r.vfs, name);
    ASSERT_TRUE(con.error.empty()) << con.error;
    // The first entry has to be an engine; the entries after it may be either, and their flag
    // picks the file extension below.
    EXPECT_TRUE(con.entries.front().engine);
    for (const auto& e : con.entries) {
      const std::string folder = "TRAINS/TRAINSET/" + e.folder + "/";
      EXPECT_TRUE(r.vfs->exists(vpath(folder + e.file + (e.engine ? ".eng" : ".wag")))) << e.file;
      // The car's shape names textures that lie beside it.
      const auto body = formats::load_shape_file(*r.vfs, vpath(folder + e.file + ".s"));
      ASSERT_TRUE(body.ok) << body.error;
      for (const auto& image : formats::read_shape_images(body.body).names) {
        EXPECT_TRUE(r.vfs->exists(vpath(folder + image))) << image;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo::demo

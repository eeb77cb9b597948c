// The probe's cab requests.
#include "cab/probe_cab.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <glm/geometric.hpp>

#include "cab/probe_cab_screens.h"
#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"

namespace tarvelo::tools::train_probe {
namespace {

// Answers print booleans as 1 or 0, so a script can compare them as plain fields.
std::string flag(bool b) { return b ? "1" : "0"; }

// Three fields with single blanks between them and none at the ends, so callers add their own
// separators around a point.
std::string point(const glm::vec3& p) { return fixed3(p.x) + " " + fixed3(p.y) + " " + fixed3(p.z); }

// Parsed as a double and narrowed to float, the precision the cab view's queries take; a field
// that is no number gives nullopt, which callers turn into their usage text.
std::optional<float> number(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// Whole numbers only, read through a double: "2.5" fails because its floor is 2, a NaN fails
// because it never equals itself, and an infinity fails the size test. The limit of 1e15 lies
// below 2^53, where a double still holds each integer exactly, so the cast to 64 bits neither
// rounds nor overflows.
std::optional<std::int64_t> integer(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v || std::floor(*v) != *v || std::abs(*v) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

// Reads f[i] to f[i + 2] without looking at the size, so the caller must have checked the field
// count first; one bad coordinate drops the whole point.
std::optional<glm::vec3> vec3_at(const Fields& f, std::size_t i) {
  const auto x = number(f[i]), y = number(f[i + 1]), z = number(f[i + 2]);
  if (!x || !y || !z) return std::nullopt;
  return glm::vec3(*x, *y, *z);
}

// Looks the view up afresh for each request by the unit and car that `cab` stored, rather than
// keeping a pointer between requests. The result can be null even when made is set, so every
// caller tests it before use.
viewer::CabView* made(ProbeContext& c) {
  return c.cab.made ? c.view.cab_view(c.cab.unit, c.cab.car, false) : nullptr;
}

// A node's index is also its index in the shape's matrices, which hold the names. Without a shape,
// or for an index outside the matrices, the number itself is printed, so the answer still tells
// the parts apart.
std::string node_name(const viewer::CabView& cab, std::int32_t node) {
  if (cab.geometry && cab.geometry->shape && node >= 0 &&
      static_cast<std::size_t>(node) < cab.geometry->shape->matrices.size())
    return cab.geometry->shape->matrices[static_cast<std::size_t>(node)].name;
  return std::to_string(node);
}

// The view borrows the cab's own list, so it must be used before that list can change; the callers
// build it inside the query call. Ray, blocked and floor all pass it, so the three queries leave
// out the same parts.
std::span<const std::uint8_t> skip_of(const viewer::CabView& cab) { return cab.excluded_parts; }

}  // namespace

// Constructor and destructor are defined here because the header only forward declares CabReadings
// and ScreenOutput, and the unique_ptr and the vector need the complete types to destroy what they
// hold.
CabProbe::CabProbe() = default;
CabProbe::~CabProbe() = default;

// Creates the record on first use and returns the same one until it is reset. Screen contents are
// cleared only when a new record is made, so nothing from a dropped record shows through. The
// record holds the address of the screens member, so this object must not be moved or copied
// elsewhere while a record exists.
viewer::CabReadings& CabProbe::made_record() {
  if (!record) {
    record = std::make_unique<viewer::CabReadings>();
    screens.clear();
    record->screens = &screens;
  }
  return *record;
}

// Makes the view that the other requests ask for, waits for its geometry and binds its shape
// before answering, so the requests that follow find a loaded cab. It leaves the hand-made record
// and the kept values alone; those carry over from one cab to the next.
std::string cab(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!unit || !car) return "error usage: cab I CAR";
  viewer::CabView* view = c.view.cab_view(*unit, *car, true);
  // Unit and car are stored even when no view came back; made is then false, which keeps `made`
  // from looking them up and turns later requests into "error no cab".
  c.cab.made = view != nullptr;
  c.cab.unit = *unit;
  c.cab.car = *car;
  if (!view) return "cab none";
  // Geometry loads in a task, so this polls every 5 ms until it has arrived, no task is left to
  // wait for, or ten seconds have gone. The steady clock keeps the limit independent of changes to
  // the system time. After a timeout the answer is still given, with "geometry 0" if there is
  // none.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!view->poll_geometry() && view->geometry_task.valid() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A view may still be unbound here. The shape kept with the geometry is used when there is one;
  // otherwise the file is read through the route's file system and parsed, which also needs the
  // route to have one. If neither works the view stays unbound and the summary below prints what
  // it has.
  if (!view->bound) {
    if (view->geometry && view->geometry->shape) {
      view->bind_shape(*view->geometry->shape);
    } else if (const core::Vfs* vfs = c.view.route.vfs().get()) {
      const formats::ShapeBytes bytes = formats::load_shape_file(*vfs, view->path);
      if (bytes.ok) view->bind_shape(formats::parse_binary_shape(bytes.body));
    }
  }
  const viewer::CabView& v = *view;
  return "cab rear " + flag(v.faces_rear) + " seat " + point(v.seat) + " switches " +
         std::to_string(v.interior.switches.size()) + " displays " +
         std::to_string(v.interior.displays.size()) + " doors " + std::to_string(v.doors.size()) +
         " windows " + std::to_string(v.windows.size()) + " geometry " + flag(v.geometry != nullptr) +
         " triangles " + std::to_string(v.geometry ? v.geometry->grid.triangles.size() : 0) + " frame_rate " +
         std::to_string(v.geometry ? v.geometry->frame_rate : 0) + " animated " +
         std::to_string(v.animated_switches) + " path " + v.path.text;
}

// Missing geometry and an unknown name both end as index -1 and give "node none". A found index is
// used directly on the geometry's parents, rest positions and frames, which must all be as long as
// the node list; part_owner belongs to the view and may be shorter, in which case 0 is printed.
std::string cab_node(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: node NAME";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  const std::int32_t k = cab->geometry ? cab->geometry->node(std::string(f[1])) : -1;
  if (k < 0) return "node none";
  const auto i = static_cast<std::size_t>(k);
  const viewer::CabView::Geometry& g = *cab->geometry;
  return "node " + std::to_string(k) + " parent " + std::to_string(g.parents[i]) + " owner " +
         std::to_string(i < cab->part_owner.size() ? cab->part_owner[i] : 0) + " rest " +
         point(g.rest_positions[i]) + " frames " + fixed3(g.node_frames[i]);
}

// The index counts the cab's defined switches. The parts, links and centres found for them are
// separate lists indexed the same way, and each is checked for length because it can be shorter; a
// missing entry prints as a default part, link 0 or centre 0.
std::string cab_switch(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: switch S";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  if (*index >= cab->interior.switches.size()) return "error no switch " + std::string(f[1]);
  const auto i = static_cast<std::size_t>(*index);
  const viewer::CabView::NodeFrames part =
      i < cab->switch_parts.size() ? cab->switch_parts[i] : viewer::CabView::NodeFrames{};
  // The position carries its own valid flag, printed as "known"; when that is 0 the three
  // coordinates before it mean nothing.
  const viewer::CabView::Point at = cab->switch_position(i);
  const bool centre = i < cab->switch_centres.size() && cab->switch_centres[i].valid;
  return "switch " + std::to_string(i) + " part " + std::to_string(part.part) + " frames " +
         fixed3(part.frames) + " link " +
         std::to_string(i < cab->switch_links.size() ? cab->switch_links[i] : 0) + " fps " +
         fixed3(cab->frames_per_state(i)) + " at " + point(at.point) + " known " + flag(at.valid) +
         " centre " + flag(centre);
}

// The display counterpart of cab_switch, with the same fallbacks for short lists but without a
// link or a frame rate.
std::string cab_display(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: display D";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  if (*index >= cab->interior.displays.size()) return "error no display " + std::string(f[1]);
  const auto i = static_cast<std::size_t>(*index);
  const viewer::CabView::NodeFrames part =
      i < cab->display_parts.size() ? cab->display_parts[i] : viewer::CabView::NodeFrames{};
  const viewer::CabView::Point at = cab->display_position(i);
  const bool centre = i < cab->display_centres.size() && cab->display_centres[i].valid;
  return "display " + std::to_string(i) + " part " + std::to_string(part.part) + " frames " +
         fixed3(part.frames) + " at " + point(at.point) + " known " + flag(at.valid) + " centre " +
         flag(centre);
}

std::string cab_pick(ProbeContext& c, const Fields& f) {
  const auto eye = f.size() == 7 ? vec3_at(f, 1) : std::nullopt;
  const auto dir = f.size() == 7 ? vec3_at(f, 4) : std::nullopt;
  // Written as !(length > 0) and not as length <= 0 so that a NaN length is refused as well. A
  // zero direction must not get past this line, since normalize below would divide by its length.
  if (!eye || !dir || !(glm::length(*dir) > 0)) return "error usage: pick EX EY EZ DX DY DZ";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  // The direction is made unit length, so "0 0 2" asks the same as "0 0 1" and the size of the
  // given vector does not affect the distance printed.
  const viewer::CabPick pick = cab->control_at_ray(*eye, glm::normalize(*dir), 4.0f);
  if (!pick.found) return "pick none";
  return std::string("pick ") + (pick.is_switch ? "switch " : "display ") + std::to_string(pick.index) + " " +
         fixed3(pick.distance);
}

// Unlike pick, this tests the cab's geometry and not its controls, and answers with the node that
// was hit.
std::string cab_ray(ProbeContext& c, const Fields& f) {
  constexpr const char* usage = "error usage: ray EX EY EZ DX DY DZ R";
  if (f.size() != 8) return usage;
  const auto eye = vec3_at(f, 1);
  const auto dir = vec3_at(f, 4);
  const auto reach = number(f[7]);
  if (!eye || !dir || !reach) return usage;
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  if (!cab->geometry) return "ray none";
  // The segment ends at eye + dir * reach and the direction is not normalised: from "0 1 0" along
  // "0 0 1" with reach 2 it ends at "0 1 2", but along "0 0 2" at "0 1 4". Give a unit direction
  // when the reach is meant as a distance.
  const viewer::CabRayHit hit = cab->geometry->ray_hit(
      *eye, *eye + *dir * *reach, viewer::CabRayQuery{skip_of(*cab), *dir, *eye, *reach});
  if (!hit.found) return "ray none";
  return "ray " + std::to_string(hit.node) + " " + fixed3(hit.distance);
}

// A cab without geometry blocks nothing: the && stops before the query and the answer is "blocked
// 0".
std::string cab_blocked(ProbeContext& c, const Fields& f) {
  const auto from = f.size() == 7 ? vec3_at(f, 1) : std::nullopt;
  const auto to = f.size() == 7 ? vec3_at(f, 4) : std::nullopt;
  if (!from || !to) return "error usage: blocked X0 Y0 Z0 X1 Y1 Z1";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  return "blocked " + flag(cab->geometry && cab->geometry->segment_blocked(*from, *to, skip_of(*cab)));
}

// X and Z choose the spot, LOW and HIGH bound the heights handed to the query. "floor none" covers
// both a cab without geometry and a spot with no floor found.
std::string cab_floor(ProbeContext& c, const Fields& f) {
  const auto x = f.size() == 5 ? number(f[1]) : std::nullopt;
  const auto z = f.size() == 5 ? number(f[2]) : std::nullopt;
  const auto low = f.size() == 5 ? number(f[3]) : std::nullopt;
  const auto high = f.size() == 5 ? number(f[4]) : std::nullopt;
  if (!x || !z || !low || !high) return "error usage: floor X Z LOW HIGH";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  if (!cab->geometry) return "floor none";
  const viewer::CabFloor floor = cab->geometry->floor_under(*x, *z, *low, *high, skip_of(*cab));
  return floor.found ? "floor " + fixed3(floor.height) : "floor none";
}

// Edits the hand-made readings that poses and screens hand to the cab view. The words handled here
// need no cab view, so readings can be set up before `cab`; only screen and text depend on one.
std::string cab_record(ProbeContext& c, const Fields& f) {
  const char* usage =
      "error usage: record none | on | switch LINK STATE VALUE | display ID VALUE STATE | light I STATE | "
      "signal WORD ASPECT";
  if (f.size() < 2) return usage;
  CabProbe& p = c.cab;
  if ((f[1] == "none" || f[1] == "on") && f.size() == 2) {
    // Dropped for "on" too, so "record on" starts again from an empty record instead of keeping
    // what an earlier request wrote.
    p.record.reset();
    if (f[1] == "on") p.made_record();
    return "ok";
  }
  // Made on demand, so a switch, display, light or signal can be set without "record on" before
  // it.
  viewer::CabReadings& r = p.made_record();
  if (f[1] == "switch" && f.size() == 5) {
    const auto link = integer(f[2]), state = integer(f[3]);
    const auto value = number(f[4]);
    // The upper limit bounds how far one typed number can grow the list below.
    if (!link || *link < 0 || *link > 4096 || !state || !value) return usage;
    // The list grows just far enough for this link and never shrinks: link 7 on a list of 3 makes
    // it 8 long, with entries 3 to 6 left at their defaults.
    if (r.controls.size() <= std::size_t(*link))
      r.controls.resize(std::size_t(*link) + 1, viewer::CabReadings::Control{});
    r.controls[std::size_t(*link)].settled = static_cast<std::int32_t>(*state);
    r.controls[std::size_t(*link)].position = *value;
    return "ok";
  }
  // Mind the field order: VALUE comes before STATE here, while switch takes STATE before VALUE.
  if (f[1] == "display" && f.size() == 5) {
    const auto id = integer(f[2]), state = integer(f[4]);
    const auto value = number(f[3]);
    if (!id || *id < 0 || *id > 4096 || !state || !value) return usage;
    if (r.displays.size() <= std::size_t(*id))
      r.displays.resize(std::size_t(*id) + 1, viewer::CabReadings::Display{});
    r.displays[std::size_t(*id)].value = *value;
    r.displays[std::size_t(*id)].state = static_cast<std::int32_t>(*state);
    return "ok";
  }
  if (f[1] == "light" && f.size() == 4) {
    const auto index = integer(f[2]), state = integer(f[3]);
    if (!index || *index < 0 || *index > 4096 || !state) return usage;
    if (r.interior_lights.size() <= std::size_t(*index)) r.interior_lights.resize(std::size_t(*index) + 1, 0);
    // Stored as unsigned 32 bits, so a STATE of -1 becomes 0xFFFFFFFF.
    r.interior_lights[std::size_t(*index)] = static_cast<std::uint32_t>(*state);
    return "ok";
  }
  if (f[1] == "signal" && f.size() == 4) {
    const auto word = integer(f[2]), aspect = integer(f[3]);
    // The word must fit the 16-bit field it is stored in, so the cast below cannot change it.
    if (!word || *word < -32768 || *word > 32767 || !aspect) return usage;
    // Nothing sets this back to false on its own; "record none" or "record on" drops it along with
    // the rest of the record.
    r.signal_valid = true;
    r.signal_word = static_cast<std::int16_t>(*word);
    r.signal_aspect = static_cast<std::int32_t>(*aspect);
    return "ok";
  }
  // The fields go on whole, with "record" still first, because cab_screen_record counts its own
  // fields from there.
  if (f[1] == "screen" || f[1] == "text") return cab_screen_record(c, f);
  return usage;
}

// Copies the record's switch positions and display values as the earlier end of a blend. Meant to
// run between two sets of record requests: record the old values, keep, record the new ones, then
// ask poses with a fraction. Without a record both lists end up empty.
std::string cab_keep(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: keep";
  CabProbe& p = c.cab;
  p.kept_switches.clear();
  p.kept_displays.clear();
  if (p.record) {
    for (const viewer::CabReadings::Control& control : p.record->controls)
      p.kept_switches.push_back(control.position);
    for (const viewer::CabReadings::Display& display : p.record->displays)
      p.kept_displays.push_back(display.value);
  }
  return "ok";
}

// Runs the cab's part animation over the record and prints one entry for each override. With only
// SIGNAL no blend is passed; FRACTION and DRAGGED come together and add one over the values that
// `keep` copied.
std::string cab_poses(ProbeContext& c, const Fields& f) {
  constexpr const char* usage = "error usage: poses SIGNAL [FRACTION DRAGGED]";
  if (f.size() != 2 && f.size() != 4) return usage;
  const auto signal = integer(f[1]);
  if (!signal) return usage;
  std::optional<float> fraction;
  std::int64_t dragged = 0;
  if (f.size() == 4) {
    fraction = number(f[2]);
    const auto d = integer(f[3]);
    if (!fraction || !d) return usage;
    dragged = *d;
  }
  viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  std::optional<viewer::CabView::DllBlend> blend;
  // DRAGGED names the switch being dragged, and its sign decides the last member: 3 gives index 3
  // with true, -1 gives false for no drag.
  if (fraction)
    blend = viewer::CabView::DllBlend{c.cab.kept_switches, c.cab.kept_displays, *fraction,
                                      static_cast<std::int32_t>(dragged), dragged >= 0};
  std::vector<renderer::PartOverride> parts;
  // The record goes in as a raw pointer and is null after "record none", so poses can be asked
  // without any readings.
  cab->animate_parts(c.cab.record.get(), parts, static_cast<std::int32_t>(*signal),
                     blend ? &*blend : nullptr);
  std::string line = "poses " + std::to_string(parts.size());
  for (const renderer::PartOverride& o : parts) {
    line += " " + node_name(*cab, o.part);
    // The first match wins: an override with a frame of 0 or more prints as a pose even if hidden
    // or shown is set too, hidden comes before shown, and one with none of the three prints as
    // collapse.
    if (o.frame >= 0)
      line += ":pose:" + fixed3(o.frame);
    else if (o.hidden)
      line += ":hide";
    else if (o.shown)
      line += ":show";
    else
      line += ":collapse";
  }
  return line;
}

// Prints both the door's stored open flag and what door_is_open answers, as "open" and "isopen",
// so the two can be compared while a door is moving.
std::string cab_door(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: door I";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  if (*index >= cab->doors.size()) return "error no door " + std::string(f[1]);
  const auto i = static_cast<std::size_t>(*index);
  const viewer::CabView::DoorState& d = cab->doors[i];
  return "door " + std::to_string(i) + " root " + std::to_string(cab->door_root(i)) + " part " +
         std::to_string(d.part) + " position " + fixed3(d.position) + " open " + flag(d.open) + " isopen " +
         flag(cab->door_is_open(i)) + " nodes " + std::to_string(d.nodes.size());
}

// "ok" says only that the call was made; ask `door` afterwards for the door's flag and position,
// and `animate` to let time pass.
std::string cab_open(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: open I";
  viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  cab->open_door(static_cast<std::size_t>(*index));
  return "ok";
}

// Advances the doors by DT alone, with no frame or train step, so a script controls exactly how
// far they get. Negative time is refused.
std::string cab_animate(ProbeContext& c, const Fields& f) {
  const auto dt = f.size() == 2 ? number(f[1]) : std::nullopt;
  if (!dt || *dt < 0) return "error usage: animate DT";
  viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  cab->animate_doors(*dt);
  return "ok";
}

// Codes are printed in the order take_events returns them; with none, the answer is the bare word.
std::string cab_events(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: events";
  viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  std::string line = "events";
  for (const std::uint32_t code : cab->take_events()) line += " " + std::to_string(code);
  return line;
}

// Lists the nodes whose entry is non-zero in the same list skip_of hands to ray, blocked and
// floor, which helps explain why one of those went through a part.
std::string cab_excluded(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: excluded";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  std::string line = "excluded";
  for (std::size_t k = 0; k < cab->excluded_parts.size(); ++k)
    if (cab->excluded_parts[k]) line += " " + node_name(*cab, static_cast<std::int32_t>(k));
  return line;
}

std::string cab_window(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: window NAME";
  const viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  const std::optional<std::size_t> found = cab->window_by_name(f[1]);
  // The optional is tested and not the index, so the first window answers "window 0" and not
  // "window none".
  return found ? "window " + std::to_string(*found) : "window none";
}

}  // namespace tarvelo::tools::train_probe

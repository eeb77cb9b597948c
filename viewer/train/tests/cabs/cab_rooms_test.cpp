// The cab's sound rooms: which room holds a point, and how much sound passes between rooms and to
// the outside through doors and windows, checked by hand and against a plain search over every
// way on small and large cabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tarvelo/viewer/train/cabs/cab_rooms.h"

namespace {

using tarvelo::formats::InteriorDetails;
using tarvelo::viewer::build_cab_rooms;
using tarvelo::viewer::CabRooms;

// An area as the description writes it: x minimum, z maximum, x maximum, z minimum.
void area(InteriorDetails& in, const std::string& name, float x_min, float z_max, float x_max, float z_min) {
  InteriorDetails::Area a;
  a.name = name;
  a.numbers = {x_min, z_max, x_max, z_min};
  in.areas.push_back(a);
}

// The soundproof pair is the share of sound let through, so a larger value means less proofing: a
// door with 0.9 at open lets nine tenths pass.
void door(InteriorDetails& in, const std::string& a, const std::string& b, float closed, float open) {
  InteriorDetails::Door d;
  d.connects = {a, b};
  d.soundproof = {closed, open};
  in.doors.push_back(d);
}

// With placed false the coordinates are still filled in, so a test can tell a missing position
// apart from one outside the rooms.
void window(InteriorDetails& in, float x, float z, float closed, float open, bool placed = true) {
  InteriorDetails::Window w;
  w.position = {x, 1.0f, z};
  w.has_position = placed;
  w.soundproof = {closed, open};
  in.windows.push_back(w);
}

// Rooms side by side along x, 0..1, 2..3, 4..5, ..., each 0..1 in z, named "r0", "r1", ...
InteriorDetails row_of_rooms(int count) {
  // The gaps matter: room i has its middle at x = 2i + 0.5, while x = 1.5 lies between r0 and r1
  // and belongs to neither.
  InteriorDetails in;
  for (int i = 0; i < count; ++i)
    area(in, "r" + std::to_string(i), 2.0f * static_cast<float>(i), 1.0f, 2.0f * static_cast<float>(i) + 1.0f,
         0.0f);
  return in;
}

// Index -1 stands for the outside. A door or window without an amount in its list counts as
// closed, so the defaults ask about a fully shut cab.
float heard(const CabRooms& rooms, int from, int to, std::vector<float> doors = {},
            std::vector<float> windows = {}) {
  return rooms.transmission(from, to, doors, windows);
}

TEST(CabRooms, RoomAtTakesTheLastRoomHoldingThePointStrictly) {
  InteriorDetails in;
  area(in, "cab", -2.0f, 4.0f, 2.0f, 0.0f);
  area(in, "desk", 0.0f, 4.0f, 2.0f, 2.0f);  // inside the cab, given later
  const CabRooms rooms = build_cab_rooms(in);
  ASSERT_EQ(rooms.rooms.size(), 2u);
  EXPECT_EQ(rooms.rooms[1].x_min, 0.0f);
  EXPECT_EQ(rooms.rooms[1].z_max, 4.0f);
  EXPECT_EQ(rooms.rooms[1].x_max, 2.0f);
  EXPECT_EQ(rooms.rooms[1].z_min, 2.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // (1, 3) lies in both areas and goes to the later one, the desk. (0, 3) is on the desk's edge
  // and falls back to the cab, while (1, 4) is on the upper edge of both and is in neither. A NaN
  // fails each comparison, so it is in no room.
  const struct {
    float x, z;
    int room;
  } cases[] = {
      {-1.0f, 1.0f, 0}, {1.0f, 3.0f, 1}, {-2.0f, 1.0f, -1}, {1.0f, 4.0f, -1},
      {0.0f, 3.0f, 0},  {1.0f, 2.0f, 0}, {5.0f, 1.0f, -1},  {nan, 1.0f, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(rooms.room_at(c.x, c.z), c.room) << c.x << " " << c.z;
  EXPECT_EQ(CabRooms{}.room_at(0.0f, 0.0f), -1);
}

TEST(CabRooms, BuildingNamesTheSidesAndLimitsTheValues) {
  InteriorDetails in = row_of_rooms(2);
  area(in, "R1", 10.0f, 1.0f, 11.0f, 0.0f);  // a second room of that name
  // Names are compared without regard to case and the first match wins: "R1" leads to r1 at index
  // 1, although the area at index 2 is spelled exactly so.
  door(in, "R1", "Exterior", 0.2f, 0.7f);
  // Both sides are names of the outside. The values are limited one by one and not swapped, which
  // leaves closed 1 above open 0.
  door(in, "ext_wag", "WAGON_BACK", 1.5f, -0.5f);
  door(in, "wagon_front", "corridor", std::numeric_limits<float>::quiet_NaN(), 2.0f);
  window(in, 0.5f, 0.5f, 0.1f, 0.6f);
  // x 2.5 is inside r1, so it is the unset position flag alone that keeps this window out of that
  // room.
  window(in, 2.5f, 0.5f, 0.1f, 0.6f, false);
  window(in, 1.5f, 0.5f, -1.0f, 9.0f);
  const CabRooms rooms = build_cab_rooms(in);
  ASSERT_EQ(rooms.doors.size(), 3u);
  // Kind 0 is a room, 1 the outside and 2 a name that is neither. The last two carry room 0, so
  // the room means something by itself only for kind 0.
  const auto side = [](const CabRooms::Side& s) { return std::pair{int(s.kind), int(s.room)}; };
  EXPECT_EQ(side(rooms.doors[0].a), std::pair(0, 1));  // the first room of the name
  EXPECT_EQ(side(rooms.doors[0].b), std::pair(1, 0));
  EXPECT_EQ(side(rooms.doors[1].a), std::pair(1, 0));
  EXPECT_EQ(side(rooms.doors[1].b), std::pair(1, 0));
  EXPECT_EQ(side(rooms.doors[2].a), std::pair(1, 0));
  EXPECT_EQ(side(rooms.doors[2].b), std::pair(2, 0));
  EXPECT_EQ(rooms.doors[0].closed, 0.2f);
  EXPECT_EQ(rooms.doors[0].open, 0.7f);
  EXPECT_EQ(rooms.doors[1].closed, 1.0f);
  EXPECT_EQ(rooms.doors[1].open, 0.0f);
  EXPECT_EQ(rooms.doors[2].closed, 0.0f);
  EXPECT_EQ(rooms.doors[2].open, 1.0f);
  ASSERT_EQ(rooms.windows.size(), 3u);
  EXPECT_EQ(rooms.windows[0].room, 0);
  EXPECT_EQ(rooms.windows[1].room, -1);  // no position
  EXPECT_EQ(rooms.windows[2].room, -1);  // between the rooms
  EXPECT_EQ(rooms.windows[2].closed, 0.0f);
  EXPECT_EQ(rooms.windows[2].open, 1.0f);
}

TEST(CabRooms, ADoorToTheOutsidePassesBetweenItsClosedAndOpenValues) {
  InteriorDetails in = row_of_rooms(1);
  door(in, "r0", "exterior", 0.1f, 0.9f);
  const CabRooms rooms = build_cab_rooms(in);
  // The share is closed + (open - closed) * amount, with the amount limited to 0..1: half open
  // gives 0.1 + 0.8 * 0.5 = 0.5, and 3 counts as 1.
  const struct {
    std::vector<float> amounts;
    float heard;
  } cases[] = {{{1.0f}, 0.9f}, {{0.0f}, 0.1f}, {{0.5f}, 0.5f}, {{}, 0.1f}, {{3.0f}, 0.9f}, {{-1.0f}, 0.1f}};
  for (const auto& c : cases) {
    // An empty list has no amount to print, so -9 marks that case in a failure message.
    const float amount = c.amounts.empty() ? -9.0f : c.amounts[0];
    EXPECT_NEAR(heard(rooms, 0, -1, c.amounts), c.heard, 1e-6f) << amount;
    EXPECT_NEAR(heard(rooms, -1, 0, c.amounts), c.heard, 1e-6f) << amount;
  }
  // From a place to itself everything is heard, whatever the doors do.
  EXPECT_EQ(heard(rooms, 0, 0), 1.0f);
  EXPECT_EQ(heard(rooms, -1, -1), 1.0f);
  EXPECT_EQ(heard(rooms, 1, -1), 0.0f);  // no such room
  EXPECT_EQ(heard(rooms, 0, 7), 0.0f);
}

TEST(CabRooms, WaysMultiplyAlongThemAndTheBetterWayCounts) {
  // r0 -0.5- r1 -0.4- outside, and r0 -d- outside directly (closed 0.1, open 0.3).
  InteriorDetails in = row_of_rooms(2);
  door(in, "r0", "r1", 0.5f, 0.5f);
  door(in, "exterior", "r1", 0.4f, 0.4f);
  door(in, "r0", "exterior", 0.1f, 0.3f);
  const CabRooms rooms = build_cab_rooms(in);
  EXPECT_NEAR(heard(rooms, 0, -1), 0.2f, 1e-6f);  // the chain beats the closed door
  EXPECT_NEAR(heard(rooms, -1, 0), 0.2f, 1e-6f);
  // Fully open, the direct door passes 0.3 and overtakes the 0.2 of the chain through r1.
  EXPECT_NEAR(heard(rooms, 0, -1, {0.0f, 0.0f, 1.0f}), 0.3f, 1e-6f);
  EXPECT_NEAR(heard(rooms, 1, 0), 0.5f, 1e-6f);
  // Through the outside when the inner door is nearly shut: 0.4 * 0.3 beats 0.05.
  InteriorDetails shut = in;
  shut.doors[0].soundproof = {0.05f, 0.05f};
  EXPECT_NEAR(heard(build_cab_rooms(shut), 1, 0, {0.0f, 0.0f, 1.0f}), 0.12f, 1e-6f);
}

TEST(CabRooms, AWindowPassesOnlyTowardsTheOutside) {
  // r0 has an open window (0.8) and a door to r1 (0.5); r1 has a door to the outside (0.9).
  InteriorDetails in = row_of_rooms(2);
  door(in, "r0", "r1", 0.5f, 0.5f);
  door(in, "r1", "exterior", 0.9f, 0.9f);
  window(in, 0.5f, 0.5f, 0.0f, 0.8f);
  const CabRooms rooms = build_cab_rooms(in);
  ASSERT_EQ(rooms.windows[0].room, 0);
  // The window's 0.8 beats the way through both doors, 0.5 * 0.9 = 0.45, which is what remains
  // once the window is shut.
  EXPECT_NEAR(heard(rooms, 0, -1, {}, {1.0f}), 0.8f, 1e-6f);
  EXPECT_NEAR(heard(rooms, 0, -1, {}, {0.0f}), 0.45f, 1e-6f);
  EXPECT_NEAR(heard(rooms, 1, -1, {}, {1.0f}), 0.9f, 1e-6f);
  EXPECT_NEAR(heard(rooms, -1, 0, {}, {1.0f}), 0.45f, 1e-6f);  // not in through the window
  // If the window led on to the outside as a door does, the way round would give 0.8 * 0.9 = 0.72
  // and wrongly beat the inner door's 0.5.
  EXPECT_NEAR(heard(rooms, 0, 1, {}, {1.0f}), 0.5f, 1e-6f);    // nor out and round by the door
}

TEST(CabRooms, DoorsThatWouldAmplifyPassAllAtMost) {
  InteriorDetails in = row_of_rooms(2);
  // Values above 1 are cut to 1 when the rooms are built, so the product here is exactly 1 and not
  // 3 * 4 = 12.
  door(in, "r0", "r1", 2.0f, 3.0f);
  door(in, "r1", "exterior", 4.0f, 4.0f);
  EXPECT_EQ(heard(build_cab_rooms(in), 0, -1, {1.0f}), 1.0f);
}

TEST(CabRooms, ADoorToAnUnknownNameLeadsIntoRoomZeroOnly) {
  InteriorDetails in;  // no rooms at all
  door(in, "cab", "exterior", 0.3f, 0.3f);
  const CabRooms rooms = build_cab_rooms(in);
  // The unknown side keeps room 0, so sound coming from the outside arrives there, even in a cab
  // without rooms. It is not of the room kind, so nothing starts from it.
  EXPECT_NEAR(heard(rooms, -1, 0), 0.3f, 1e-6f);
  EXPECT_EQ(heard(rooms, 0, -1), 0.0f);  // the unknown side touches no room
}

// The search as the steps describe it: every way, a room at most once on it.
float every_way(const CabRooms& r, int from, int to, std::span<const float> da, std::span<const float> wa,
                std::vector<int>& path, bool nested) {
  if (from == to) return 1.0f;
  const auto f = [](std::span<const float> a, std::size_t i) {
    return i < a.size() ? std::clamp(a[i], 0.0f, 1.0f) : 0.0f;
  };
  // A side of unknown name matches neither branch, so a way can end at it but not go on from it.
  const auto touches = [&](const CabRooms::Side& s) {
    return from == -1 ? s.kind == CabRooms::kOutside : s.kind == CabRooms::kRoom && s.room == from;
  };
  float best = 0.0f;
  for (std::size_t i = 0; i < r.doors.size(); ++i) {
    const CabRooms::Door& d = r.doors[i];
    const CabRooms::Side* other = touches(d.a) ? &d.b : touches(d.b) ? &d.a : nullptr;
    if (!other) continue;
    const int way = other->kind == CabRooms::kOutside ? -1 : other->room;
    // The path holds the rooms before this one, and the current room is pushed further down, hence
    // the separate test against from. The outermost call may skip the check: a door back to the
    // start multiplies by at most 1 and cannot improve the result.
    if (nested && (way == from || std::find(path.begin(), path.end(), way) != path.end())) continue;
    const float t = d.closed + (d.open - d.closed) * f(da, i);
    // What follows the door is at most 1, so a door that passes no more than the best so far
    // cannot beat it. This also cuts the search short.
    if (t <= best) continue;
    path.push_back(from);
    best = std::max(best, t * every_way(r, way, to, da, wa, path, true));
    path.pop_back();
  }
  // A window ends the way at the outside, so it counts only when the outside is the goal. Windows
  // without a room hold -1 and match nothing here, since from -1 to -1 has already returned.
  if (to == -1)
    for (std::size_t i = 0; i < r.windows.size(); ++i)
      if (r.windows[i].room == from)
        best = std::max(best, r.windows[i].closed + (r.windows[i].open - r.windows[i].closed) * f(wa, i));
  return best;
}

// The upper 24 bits fit a float exactly, so the result runs from 0 up to, but not including, 1.
float unit(std::mt19937& rng) { return float(rng() >> 8) / 16777216.0f; }

TEST(CabRooms, SmallCabsGiveTheBestProductOfEveryWay) {
  std::mt19937 rng(168);
  const std::vector<std::string> far_names = {"exterior", "wagon_front", "nowhere"};
  for (int cab = 0; cab < 300; ++cab) {
    const int count = 1 + int(rng() % 5);
    InteriorDetails in = row_of_rooms(count);
    const auto name = [&] {
      // The three numbers past the rooms pick a far name: with 2 rooms, 2 and 3 give the outside
      // and 4 the unknown name.
      const auto k = rng() % unsigned(count + 3);
      return k < unsigned(count) ? "r" + std::to_string(k) : far_names[k - unsigned(count)];
    };
    const int doors = int(rng() % 10);
    for (int i = 0; i < doors; ++i) door(in, name(), name(), unit(rng), unit(rng));
    // The highest draw puts the window beyond the last room, so some windows belong to no room.
    for (int i = 0; i < 3; ++i)
      window(in, 2.0f * float(rng() % unsigned(count + 1)) + 0.5f, 0.5f, unit(rng), unit(rng));
    std::vector<float> da, wa;
    // The list may be shorter than the doors and its amounts run from -0.2 to 1.2, so missing and
    // out-of-range amounts are tried too.
    for (int i = int(rng() % unsigned(doors + 1)); i > 0; --i) da.push_back(unit(rng) * 1.4f - 0.2f);
    for (int i = int(rng() % 4); i > 0; --i) wa.push_back(unit(rng) * 1.4f - 0.2f);
    const CabRooms rooms = build_cab_rooms(in);
    // The index count is one past the last room, so questions about a room that does not exist are
    // compared as well.
    for (int from = -1; from <= count; ++from)
      for (int to = -1; to <= count; ++to) {
        std::vector<int> path;
        const float expected = every_way(rooms, from, to, da, wa, path, false);
        ASSERT_NEAR(rooms.transmission(from, to, da, wa), expected, 1e-5f)
            << "cab " << cab << " from " << from << " to " << to;
      }
  }
}

TEST(CabRooms, ACabOfManyRoomsAndDoorsAnswersRightInTime) {
  // 200 rooms in a line, a door between neighbours, 2000 cross doors, a door to the outside at
  // each tenth room and a window in every seventh.
  constexpr int kRooms = 200;
  std::mt19937 rng(11168);
  InteriorDetails in = row_of_rooms(kRooms);
  for (int i = 0; i + 1 < kRooms; ++i)
    door(in, "r" + std::to_string(i), "r" + std::to_string(i + 1), 0.5f, 0.9f + 0.1f * unit(rng));
  for (int i = 0; i < 2000; ++i)
    door(in, "r" + std::to_string(rng() % kRooms), "r" + std::to_string(rng() % kRooms), 0.2f * unit(rng),
         unit(rng));
  for (int i = 0; i < kRooms; i += 10) door(in, "r" + std::to_string(i), "exterior", 0.01f, 0.5f);
  for (int i = 3; i < kRooms; i += 7) window(in, 2.0f * static_cast<float>(i) + 0.5f, 0.5f, 0.0f, 0.3f);
  std::vector<float> da, wa(in.windows.size());
  for (std::size_t i = 0; i < in.doors.size(); ++i) da.push_back(unit(rng));
  for (float& w : wa) w = unit(rng);
  const CabRooms rooms = build_cab_rooms(in);

  // The best products by relaxing every way until nothing grows: slow but plain.
  const auto widest = [&](int from, int to) {
    // Room n sits at n + 1. Trying every way as above would take far too long with this many
    // doors.
    std::vector<float> best(kRooms + 1, 0.0f);  // outside at 0
    best[std::size_t(from + 1)] = 1.0f;
    const auto node = [](const CabRooms::Side& s) { return s.kind == CabRooms::kOutside ? 0 : s.room + 1; };
    for (bool grew = true; grew;) {
      grew = false;
      const auto relax = [&](int u, int v, float t) {
        // The strict comparison lets the loop end: no factor exceeds 1, so going round in a circle
        // cannot raise a value.
        if (best[std::size_t(u)] * t > best[std::size_t(v)]) {
          best[std::size_t(v)] = best[std::size_t(u)] * t;
          grew = true;
        }
      };
      for (std::size_t i = 0; i < rooms.doors.size(); ++i) {
        const CabRooms::Door& d = rooms.doors[i];
        const float t = d.closed + (d.open - d.closed) * da[i];
        relax(node(d.a), node(d.b), t);
        relax(node(d.b), node(d.a), t);
      }
      // For any other goal the windows stay out, or sound could leave by one and come back in
      // through an outside door.
      if (to == -1)
        for (std::size_t i = 0; i < rooms.windows.size(); ++i) {
          const CabRooms::Window& w = rooms.windows[i];
          relax(w.room + 1, 0, w.closed + (w.open - w.closed) * wa[i]);
        }
    }
    return best[std::size_t(to + 1)];
  };

  const auto start = std::chrono::steady_clock::now();
  std::vector<float> answers;
  for (int from = 0; from < kRooms; ++from) answers.push_back(rooms.transmission(from, -1, da, wa));
  // Ten questions between rooms follow the 200 to the outside: 0 to 199, 20 to 179 and so on.
  for (int from = 0; from < kRooms; from += 20)
    answers.push_back(rooms.transmission(from, kRooms - 1 - from, da, wa));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);

  // The slow search checks a sample, and it runs after the clock has stopped so that it does not
  // count towards the limit.
  for (int from = 0; from < kRooms; from += 13)
    EXPECT_NEAR(answers[std::size_t(from)], widest(from, -1), 1e-5f) << from;
  // The answers between rooms start at index kRooms: k = 1 is the way from room 20 to room 179.
  for (int k = 0; k < kRooms / 20; ++k)
    EXPECT_NEAR(answers[std::size_t(kRooms + k)], widest(20 * k, kRooms - 1 - 20 * k), 1e-5f) << k;
}

}  // namespace

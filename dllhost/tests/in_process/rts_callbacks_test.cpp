// The RTS callbacks as a DLL finds them: dynamic symbols of the program, looked up by name in the
// module handle the host hands out, answering from the current state.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "recording.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/object_fields.h"
#include "tarvelo/dllhost/host/rts_dll_loader.h"

namespace tarvelo::dllhost {
namespace {

template <class Fn>
Fn host_export(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(host_module(), name));
}

using IntegerFn = std::int32_t (*)(void*, std::int32_t, std::int32_t);
using TrackItemsFn = std::int32_t (*)(void*, void*, std::int32_t, float, void**, std::int32_t*);
using TriggerFn = std::int32_t (*)(void*, std::uint32_t);
using LocoObjectFn = void* (*)(void*, void*, std::int32_t, std::int32_t, std::int32_t);
using CabObjectFn = void* (*)(void*, void*, std::int32_t, std::int32_t, std::int32_t);
using ObjectFn = void* (*)(void*, void*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t);
using ByNameFn = void* (*)(void*, void*, std::int32_t, const char16_t*, std::int32_t);
using NamedFn = std::int32_t (*)(void*, std::int32_t, const char16_t*);

const auto get_integer = host_export<IntegerFn>("_RTSGetInteger");
const auto set_integer = host_export<IntegerFn>("_RTSSetIntegerG");
const auto track_items = host_export<TrackItemsFn>("_RTSGetTrackItems");
const auto trigger_on = host_export<TriggerFn>("_RTSIsSMSTriggerOn");
const auto loco_object = host_export<LocoObjectFn>("_RTSGetLocoObject");
const auto cab_object = host_export<CabObjectFn>("_RTSGetCabObject");
const auto object = host_export<ObjectFn>("_RTSGetObject");
const auto loco_by_name = host_export<ByNameFn>("_RTSGetLocoObjectByName");
const auto cab_by_name = host_export<ByNameFn>("_RTSGetCabObjectByName");
const auto named_integer = host_export<NamedFn>("_RTSGetNamedInteger");

TEST(RtsCallbacks, AllElevenAreExportedAndAnswerWithoutAState) {
  for (const char* name :
       {"_RTSGetCabObject", "_RTSGetCabObjectByName", "_RTSGetInteger", "_RTSGetLocoObject",
        "_RTSGetLocoObjectByName", "_RTSGetNamedInteger", "_RTSGetObject", "_RTSGetObjectByName",
        "_RTSGetTrackItems", "_RTSIsSMSTriggerOn", "_RTSSetIntegerG"})
    EXPECT_NE(::dlsym(host_module(), name), nullptr) << name;
  ASSERT_EQ(DllSession::current(), nullptr);
  int dummy = 0;
  EXPECT_EQ(get_integer(&dummy, 1, 0), 0);
  EXPECT_EQ(trigger_on(&dummy, 1), -3);
  void* result = &dummy;
  std::int32_t count = 5;
  EXPECT_EQ(track_items(nullptr, &dummy, 1, 10, &result, &count), 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(count, 0);
}

// A train of locomotive, wagon, wagon, then a second train with one locomotive.
struct Callbacks : ::testing::Test {
  Callbacks() {
    UnitSettings loco;
    loco.engine_kind = KIND_ELECTRIC;
    loco.exterior_door_count = 2;
    UnitSettings wagon;
    LayoutRequest layout;
    layout.trains = {TrainLayout{1, {{-1, loco}, {-1, wagon}, {-1, wagon}}}, TrainLayout{1, {{-1, loco}}}};
    OutputsRecord out;
    session.set_layout(layout, out);
  }
  void* loco(std::size_t i) { return session.units()[i]->loco; }
  DllSession session;
};

TEST_F(Callbacks, IntegersOfTheFrameAndTheTrain) {
  test::ScopedEnvironment trace("TARVELO_DLLHOST_TRACE", "1");
  FrameState frame;
  frame.time_of_day = 43200.75;
  frame.night = 1;
  frame.direction = 1;  // the flag is stored inverted: 0
  OutputsRecord out;
  session.run_frame(frame, out);
  EXPECT_EQ(get_integer(loco(0), 1, 0), 43200);
  EXPECT_EQ(get_integer(loco(0), 3, 0), 1);
  EXPECT_EQ(get_integer(loco(0), 2, 0), 2);
  EXPECT_EQ(get_integer(loco(0), 2, -1), 0);
  EXPECT_EQ(get_integer(loco(0), 4, 1), 2);
  EXPECT_EQ(get_integer(loco(1), 4, 0), 3);
  EXPECT_EQ(get_integer(loco(2), 4, -1), 2);
  EXPECT_EQ(get_integer(loco(0), 6, 0), 1);
  EXPECT_EQ(get_integer(nullptr, 2, 0), 0);
  session.take_text();
  EXPECT_EQ(get_integer(loco(0), 5, 0), 0);
  EXPECT_EQ(get_integer(loco(0), 5, 0), 0);
  EXPECT_EQ(session.take_text(), u"RTSGetInteger code 5: 0 (not answered)\n");
}

TEST_F(Callbacks, TrackItemsAheadForTheFirstTrainOnly) {
  FrameState frame;
  TrackItem signal, board, crossing;
  signal.id = 1, signal.kind = 1;
  board.id = 2, board.kind = 2;
  crossing.id = 3, crossing.kind = 4;
  frame.track_items = {signal, board, crossing};
  frame.items_ahead = {{100, 1.5f, 1, 0, 1}, {200, 2.5f, 2, 0, 2}, {9000, 3.5f, 4, 0, 3}, {50, 1, 2, 0, 77}};
  OutputsRecord out;
  session.run_frame(frame, out);
  void* result = nullptr;
  std::int32_t count = -1;
  // Distance 0 means 5000; the signal record (type 1) and the unknown id never come out.
  EXPECT_EQ(track_items(nullptr, loco(0), 7, 0, &result, &count), 2);
  EXPECT_EQ(session.frame_values().track_item_distance, 5000.0f);
  ASSERT_EQ(count, 2);
  const auto* items = static_cast<const ItemAhead*>(result);
  EXPECT_EQ(items[0].kind, 2);
  EXPECT_EQ(items[1].kind, 4);  // kind 4 at any distance
  EXPECT_EQ(get_u32(pointer_from<std::uint8_t>(items[0].item), 4), 2u);

  EXPECT_EQ(track_items(nullptr, loco(3), 7, 0, &result, &count), 0);
  EXPECT_EQ(result, nullptr);

  // Backwards: mask 1 selects kind 2 and hands it out as kind 1 with the sign flipped.
  session.apply_car_states({test::car_flags(1)});
  ASSERT_EQ(track_items(nullptr, loco(0), 1, 1000, &result, &count), 1);
  items = static_cast<const ItemAhead*>(result);
  EXPECT_EQ(items[0].kind, 1);
  EXPECT_EQ(items[0].value, -2.5f);
  ASSERT_EQ(track_items(nullptr, loco(0), 5, 10000, &result, &count), 2);
  items = static_cast<const ItemAhead*>(result);
  EXPECT_EQ(items[1].kind, 4);
  EXPECT_EQ(items[1].value, 3.5f);
}

TEST_F(Callbacks, BadOutputPointersFaultBeforeAnythingChanges) {
  struct Context {
    void* loco;
    void** result;
    std::int32_t* count;
  };
  std::int32_t count = 0;
  for (Context c :
       {Context{loco(0), reinterpret_cast<void**>(16), &count}, Context{loco(0), nullptr, nullptr}}) {
    // Inside a DLL's guarded call, as the DLLs call the exports.
    const std::uint32_t code = run_guarded(
        [](void* p) {
          auto& x = *static_cast<Context*>(p);
          track_items(nullptr, x.loco, 7, 100, x.result, x.count);
        },
        &c);
    EXPECT_EQ(code, exception_code::access_violation);
    EXPECT_EQ(session.frame_values().track_item_distance, 0.0f);
  }
}

TEST_F(Callbacks, SoundTriggerStates) {
  NamedBlock block;
  block.trigger_groups = {{10}, {11, 12}, {13}};
  block.trigger_names = {u"Horn", u"Bell"};
  block.trigger_numbers = {4};
  LayoutRequest grow;  // keeps the units, adds the block
  grow.named_blocks = {block};
  grow.trains = {TrainLayout{1, {{0, {}}, {1, {}}, {2, {}}}}, TrainLayout{1, {{3, {}}}}};
  OutputsRecord out;
  session.set_layout(grow, out);
  UnitRecord& u = *session.units()[0];
  put_ptr(u.objects.sms.bytes, 0, &session.named_blocks()[0]);
  EXPECT_EQ(trigger_on(&u.objects.sms, 10), -2);  // no state block yet
  FrameState frame;
  BlockUpdate update{};
  update.unit = 0;
  update.source = -1;
  update.on[0] = 0x2;     // group 1 on
  update.known[0] = 0x3;  // groups 0 and 1 known
  frame.block_updates = {update};
  session.run_frame(frame, out);
  EXPECT_EQ(trigger_on(&u.objects.sms, 10), 0);
  EXPECT_EQ(trigger_on(&u.objects.sms, 0x10000 + 12), 1);  // the low 16 bits count
  EXPECT_EQ(trigger_on(&u.objects.sms, 13), -1);
  EXPECT_EQ(trigger_on(&u.objects.sms, 99), -4);
  EXPECT_EQ(trigger_on(&session.units()[1]->objects.sms, 10), -3);  // no named block
  EXPECT_EQ(named_integer(const_cast<NamedBlock*>(&session.named_blocks()[0]), 5, u"HORN"), 4);
  EXPECT_EQ(named_integer(const_cast<NamedBlock*>(&session.named_blocks()[0]), 5, u"Bell"), 0);  // no value
  EXPECT_EQ(named_integer(nullptr, 4, u"Horn"), 0);
}

TEST_F(Callbacks, TheTapeAndTheCodeSixValue) {
  struct Step {
    std::size_t unit;
    std::int32_t value;
    std::int32_t answer;
    std::int32_t tape;
  };
  const Step steps[] = {
      {0, 1, 1, 0},  // nobody carries the tape: the caller takes it
      {0, 1, 2, 0},  // already its own
      {0, 5, 1, 0},  // bit 0x4: started again
      {3, 1, 0, 0},  // another unit without bit 0x2
      {3, 2, 1, 3},  // with it
      {0, 0, 0, 3},  // only the tape unit stops it
      {3, 0, 1, -1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(set_integer(loco(s.unit), 7, s.value), s.answer) << s.unit << " " << s.value;
    EXPECT_EQ(session.frame_values().tape_unit, s.tape);
  }
  EXPECT_EQ(session.frame_values().tape_changed, 1);
  set_integer(loco(3), 7, 1);
  EXPECT_EQ(session.units()[3]->loco_u32(LOCO_STATE) & STATE_TAPE, STATE_TAPE);
  EXPECT_EQ(session.units()[0]->loco_u32(LOCO_STATE) & STATE_TAPE, 0u);
  EXPECT_EQ(get_integer(loco(3), 7, 0), 3);
  EXPECT_EQ(get_integer(loco(0), 7, 0), 1);

  EXPECT_EQ(set_integer(loco(0), 6, 5), 1);  // not alone in its train
  EXPECT_EQ(set_integer(loco(3), 6, 0), 1);
  EXPECT_EQ(session.frame_values().code6_value, 0);
  EXPECT_EQ(set_integer(loco(3), 6, 5), 2);
  EXPECT_EQ(session.frame_values().code6_value, 5);
  session.apply_car_states({{}, {}, {}, test::car_flags(1)});
  EXPECT_EQ(set_integer(loco(3), 6, 5), 2);
  EXPECT_EQ(session.frame_values().code6_value, -5);
}

TEST_F(Callbacks, TracedObjectsThatAreNotMirroredAndDoorsBeyondTheCar) {
  test::ScopedEnvironment trace("TARVELO_DLLHOST_TRACE", "1");
  session.take_text();
  EXPECT_EQ(loco_object(nullptr, loco(0), 99, -1, 0), nullptr);
  EXPECT_EQ(loco_object(nullptr, loco(0), 99, 3, 0), nullptr);  // traced once a type
  EXPECT_EQ(loco_object(nullptr, loco(0), 4, 9, 0), nullptr);
  EXPECT_EQ(loco_object(nullptr, loco(0), 4, 9, 0), nullptr);  // every time
  EXPECT_EQ(session.take_text(),
            u"RTSGetLocoObject code 99 index -1: none (not mirrored)\nDoor(9) of car 0: it has 2\n"
            u"Door(9) of car 0: it has 2\n");
}

TEST_F(Callbacks, ObjectsByTypeAndDestroyedUnitsRefused) {
  UnitRecord& u = *session.units()[0];
  EXPECT_EQ(loco_object(nullptr, loco(0), 21, 0, 0), loco(0));
  EXPECT_EQ(loco_object(nullptr, loco(0), 4, 1, 0), u.objects.car_doors.at(1));
  EXPECT_EQ(loco_object(nullptr, loco(0), 4, 2, 0), nullptr);
  EXPECT_EQ(loco_object(nullptr, loco(0), 12, 0, 0), nullptr);  // not bound
  EXPECT_EQ(loco_object(nullptr, loco(0), 17, 0, 0), &u.objects.sms);
  EXPECT_EQ(object(nullptr, loco(0), 3, 21, 0, 0), nullptr);
  EXPECT_EQ(object(nullptr, loco(0), 0x10001, 21, 0, 0), loco(0));  // the low 16 bits count

  // Every handle of a unit that a layout destroyed (id 0) is refused.
  void* gone = loco(1);
  void* doors = loco(0);
  LayoutRequest drop;
  drop.trains = {TrainLayout{1, {{0, {}}}}};
  OutputsRecord out;
  session.set_layout(drop, out);
  EXPECT_EQ(session.parked_units(), 0u);
  EXPECT_EQ(loco_object(nullptr, gone, 21, 0, 0), nullptr);
  EXPECT_EQ(get_integer(gone, 4, 0), 0);
  EXPECT_EQ(set_integer(gone, 7, 1), 0);
  void* result = &out;
  std::int32_t count = 3;
  EXPECT_EQ(track_items(nullptr, gone, 7, 0, &result, &count), 0);
  EXPECT_EQ(loco_by_name(nullptr, gone, 4, u"x", 0), nullptr);
  EXPECT_EQ(cab_object(nullptr, gone, 7, 0, 0), nullptr);
  EXPECT_EQ(loco_object(nullptr, doors, 21, 0, 0), doors);  // the kept one still answers
}

TEST(NameCache, RemembersAnswersAndCountsThem) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_animations = {u"Wheels", u"Pantograph"};
  s.cab.parsed = true;
  CabSwitch c;
  c.name = u"Throttle";
  s.cab.switches = {c};
  test::load_units(session, {s});
  UnitRecord& u = *session.units()[0];
  NameCache& cache = session.name_cache();
  const std::uint64_t emptied = cache.emptied;
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, nullptr, 0), nullptr);
  EXPECT_EQ(cache.hits() + cache.misses, 0u);
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, u"pantograph", 0), u.objects.animations.at(1));
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, u"PANTOGRAPH", 0), u.objects.animations.at(1));
  EXPECT_EQ(cache.size(), 2u);  // two cases, two entries
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, u"Doors", 0), nullptr);
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, u"Doors", 0), nullptr);
  EXPECT_EQ(cache.misses, 3u);
  EXPECT_EQ(cache.hits(), 1u);  // the miss is remembered
  EXPECT_EQ(cab_by_name(nullptr, u.cabin, 1, u"throttle", 0), u.objects.switches.at(0));
  LayoutRequest same;
  same.trains = {TrainLayout{1, {{0, {}}}}};
  OutputsRecord out;
  session.set_layout(same, out);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.emptied, emptied + 1);
}

// The entry asked next is guessed from the order of the frame before: a frame that asks in another
// order, names that share a start, and more names than the table first holds still get the scan's
// answers, each key missing once.
TEST(NameCache, AnswersStayRightWhateverTheOrderOfTheAsks) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  for (int i = 0; i < 40; ++i)
    s.exterior_animations.push_back(u"Anim" + std::u16string(1, char16_t(u'A' + i)));
  s.exterior_animations.push_back(u"Door");
  s.exterior_animations.push_back(u"Doors");
  test::load_units(session, {s, s});
  std::vector<std::u16string> names = {u"Door", u"Doors", u"Doorsx", u"Doo", u""};
  for (int i = 0; i < 40; ++i) names.push_back(u"anim" + std::u16string(1, char16_t(u'a' + i)));
  const auto ask = [&](std::size_t unit, const std::u16string& name) {
    return loco_by_name(nullptr, session.units()[unit]->loco, 14, name.c_str(), 0);
  };
  std::map<std::pair<std::size_t, std::u16string>, void*> first;
  for (std::size_t unit : {0u, 1u})
    for (const std::u16string& n : names) first[{unit, n}] = ask(unit, n);
  const auto answer = [&](std::size_t unit, const std::u16string& n) { return first.at({unit, n}); };
  EXPECT_EQ(answer(0, u"Door"), session.units()[0]->objects.animations.at(40));
  EXPECT_EQ(answer(1, u"Doors"), session.units()[1]->objects.animations.at(41));
  EXPECT_EQ(answer(0, u"Doorsx"), nullptr);
  const NameCache& cache = session.name_cache();
  EXPECT_EQ(cache.misses, 2 * names.size());
  std::vector<std::u16string> reversed(names.rbegin(), names.rend());
  for (const auto& order : {names, reversed, names})
    for (std::size_t unit : {1u, 0u})
      for (const std::u16string& n : order) EXPECT_EQ(ask(unit, n), answer(unit, n));
  EXPECT_EQ(cache.misses, 2 * names.size());
  EXPECT_EQ(cache.hits(), 6 * names.size());
  FrameState frame;
  OutputsRecord out;
  ASSERT_TRUE(session.run_frame(frame, out));  // which folds the count of the quick hits
  EXPECT_EQ(cache.hits(), 6 * names.size());
  for (const std::u16string& n : names) EXPECT_EQ(ask(0, n), answer(0, n));
  EXPECT_EQ(cache.hits(), 7 * names.size());
}

// The entry expected next answers only an ask equal in every part of its key: in the slot of the
// frame before, an ask that differs in the kind, the type, the extra value or the name's length
// goes the full way, gets the scan's answer and makes a key of its own; a null name is no key.
TEST(NameCache, TheExpectedEntryAnswersOnlyItsOwnKey) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_animations = {u"Wheels", u"Pan", u"Pant"};
  test::load_units(session, {s});
  UnitRecord& u = *session.units()[0];
  const NameCache& cache = session.name_cache();
  struct Ask {
    std::int32_t type;
    const char16_t* name;
    std::int32_t extra;
    void* answer;
    ByNameFn by_name = loco_by_name;
  };
  const Ask kept{14, u"Pan", 0, u.objects.animations.at(1)};
  const Ask asks[] = {{14, u"Pan", 0, nullptr, cab_by_name},  // the locomotive as a cab is none
                      {4, u"Pan", 0, nullptr},
                      {14, u"Pan", 7, u.objects.animations.at(1)},
                      {14, u"Pa", 0, nullptr},
                      {14, u"Pbn", 0, nullptr},  // a pair of units that differs in its second
                      {14, u"Pam", 0, nullptr},  // the unit after the last pair
                      {14, u"Pant", 0, u.objects.animations.at(2)}};
  for (const Ask& other : asks) {
    SCOPED_TRACE(std::string(other.name, other.name + std::char_traits<char16_t>::length(other.name)));
    for (const Ask& a : {kept, other}) {
      // Every frame asks "Wheels" first, so that the frame before names what comes next.
      ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
      const std::uint64_t misses = cache.misses;
      const std::size_t entries = cache.size();
      EXPECT_EQ(a.by_name(nullptr, u.loco, a.type, a.name, a.extra), a.answer);
      if (&a == &other) {
        EXPECT_EQ(cache.misses, misses + 1);
        EXPECT_EQ(cache.size(), entries + 1);
      }
    }
  }
  EXPECT_EQ(cache.misses, 2 + std::size(asks));  // "Wheels", the kept ask and each other one once
  // The kept name from another place, then from its first place again: the same entry answers.
  const std::u16string moved = u"Pan";
  for (const char16_t* name : {moved.c_str(), kept.name, moved.c_str(), moved.c_str()}) {
    ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
    EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, name, 0), kept.answer);
  }
  EXPECT_EQ(cache.misses, 2 + std::size(asks));
  ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
  const std::uint64_t asked = cache.hits() + cache.misses;
  EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, nullptr, 0), nullptr);
  EXPECT_EQ(cache.hits() + cache.misses, asked);
}

// Names kept in the entry and names past it, around the length where one becomes the other: an
// ask that differs in the first or the last unit, or is a unit shorter or longer, in the slot of
// the frame before still gets the scan's answer, and an unknown DLL handle shares the key of none.
TEST(NameCache, NamesOfEveryLengthAnswerOnlyThemselves) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_animations = {u"Wheels"};
  for (std::size_t length : {1u, 14u, 15u, 16u, 17u, 40u})
    s.exterior_animations.push_back(std::u16string(length - 1, u'a') + u"z");
  test::load_units(session, {s});
  UnitRecord& u = *session.units()[0];
  const NameCache& cache = session.name_cache();
  for (std::size_t i = 1; i < s.exterior_animations.size(); ++i) {
    const std::u16string& kept = s.exterior_animations[i];
    std::u16string first = kept, last = kept;
    first[0] = u'b';
    last.back() = u'y';
    const std::u16string others[] = {first, last, kept.substr(0, kept.size() - 1), kept + u"z",
                                     u"A" + kept.substr(1)};
    for (const std::u16string& other : others) {
      SCOPED_TRACE(wide_to_utf8(kept) + " then " + wide_to_utf8(other));
      for (const std::u16string* name : {&kept, &other, &kept}) {
        ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
        const bool same = equal_ignoring_case(*name, kept);
        EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, name->c_str(), 0),
                  same ? u.objects.animations.at(i) : nullptr);
      }
    }
  }
  EXPECT_EQ(cache.misses, 1 + 6 + 6 * 5);  // "Wheels", the kept names and every other one once
  EXPECT_EQ(cache.hits() + cache.misses, 6 * 5 * 3 * 2);
  // A handle the session does not know is keyed as none.
  void* const unknown_dll = &u;
  ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
  EXPECT_EQ(loco_by_name(unknown_dll, u.loco, 14, s.exterior_animations.back().c_str(), 0),
            u.objects.animations.at(6));
  EXPECT_EQ(cache.misses, 1 + 6 + 6 * 5);
}

// A name read in one go where the 32 bytes from its start lie inside its page, up to the page's
// last byte, and unit by unit where it starts a page after an unreadable one or ends near the end
// of one before an unreadable one: no read leaves the name's pages.
TEST(NameCache, NamesAtTheEdgesOfUnreadablePagesAreReadOnlyWhereTheyLie) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_animations = {u"Wheels", u"Pantograph"};
  test::load_units(session, {s});
  UnitRecord& u = *session.units()[0];
  const long page = ::sysconf(_SC_PAGESIZE);
  char* const pages = static_cast<char*>(
      ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(::mprotect(pages, page, PROT_NONE), 0);
  ASSERT_EQ(::mprotect(pages + 2 * page, page, PROT_NONE), 0);
  const std::u16string name = s.exterior_animations[1];
  const std::size_t bytes = 2 * (name.size() + 1);
  for (char* at : {pages + page, pages + page + 2 * page / 3, pages + 2 * page - 32, pages + 2 * page - 30,
                   pages + 2 * page - bytes}) {
    SCOPED_TRACE(at - pages);
    char16_t* const there = reinterpret_cast<char16_t*>(at);
    std::copy(name.c_str(), name.c_str() + name.size() + 1, there);
    for (int ask = 0; ask < 3; ++ask) {
      ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
      EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, there, 0), u.objects.animations.at(1));
    }
    there[name.size() - 1] = u'x';  // the last unit before the terminator differs
    ASSERT_EQ(loco_by_name(nullptr, u.loco, 14, u"Wheels", 0), u.objects.animations.at(0));
    EXPECT_EQ(loco_by_name(nullptr, u.loco, 14, there, 0), nullptr);
  }
  EXPECT_GT(session.name_cache().hits(), 6u);
  ::munmap(pages, 3 * page);
}

TEST(NameCache, TheCheckModeReportsEvery200FramesAndAtMostFiveDifferences) {
  test::ScopedEnvironment check("TARVELO_DLLHOST_NAME_CHECK", "1");
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_animations = {u"A", u"B", u"C", u"D", u"E", u"F"};
  test::load_units(session, {s, s});
  UnitRecord& u = *session.units()[0];
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
  for (const char16_t* n : names) loco_by_name(nullptr, u.loco, 14, n, 0);
  loco_by_name(nullptr, session.units()[1]->loco, 14, u"a", 0);
  // Names the DLLs see change behind the cache's back: six differences, five lines.
  for (std::uint32_t i = 0; i < 6; ++i) put_u32(u.objects.animations.at(i), 0, 0);
  for (const char16_t* n : names) loco_by_name(nullptr, u.loco, 14, n, 0);
  EXPECT_EQ(session.name_cache().differed, 6u);
  const std::string lines = wide_to_utf8(session.take_text());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5) << lines;
  EXPECT_EQ(lines.rfind("name cache: 1/14 'a' of ", 0), 0u) << lines;
  EXPECT_NE(lines.find(", the scan 00000000\n"), std::string::npos) << lines;

  FrameState frame;
  OutputsRecord out;
  for (int i = 1; i <= 400; ++i) {
    session.run_frame(frame, out);
    const std::string text = wide_to_utf8(session.take_text());
    if (i % 200 != 0) {
      EXPECT_EQ(text, "") << i;
      continue;
    }
    EXPECT_EQ(
        text,
        "name cache: 6 hits, 7 misses, 7 entries, emptied 0 times; checked 6, 6 differed; 1 names asked by "
        "several owners (up to 2), 1 of them an object of its own for each\n")
        << i;
  }
}

}  // namespace
}  // namespace tarvelo::dllhost

/*
 * Checks how sound script text becomes groups, streams, triggers, actions and curves, and how
 * groups and sound files are then chosen. One fixture is read in two encodings and compared field
 * by field with a single list of expected values; most other tests write a small script in place
 * and look at one rule. Reading does not stop at odd input: unknown keywords, bracket errors and
 * read errors come back in separate fields of the same SoundScript, next to whatever could be
 * read. The last tests cover cut-off text, nested groups and unbalanced brackets.
 */
#include "tarvelo/formats/sound/sound_script.h"

#include <gtest/gtest.h>

#include "tarvelo/core/vfs.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

using Kind = SoundActionKind;

// Joins name and number so that a whole file list can be compared in one line. A file written
// without a number shows as "#-1", so "file ( d.wav 3 )" gives "d.wav#3" and "file ( b.wav )"
// gives "b.wav#-1".
std::vector<std::string> names(const std::vector<SoundFile>& files) {
  std::vector<std::string> out;
  for (const SoundFile& f : files) out.push_back(f.name + "#" + std::to_string(f.number));
  return out;
}

// Both encodings are held to these same values, so a change to the fixture must be made in both
// files. The ASSERT macros need a function that returns void, and they leave only this function,
// not the test that called it. They stand before each indexed access that would run past the end
// of a list that came out too short.
void expect_fixture(const SoundScript& script) {
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.groups.size(), 2u);  // "ScalabilityGroup", spelt right, is not the keyword
  const SoundGroup& g = script.groups[0];
  EXPECT_EQ(g.level, 7);
  EXPECT_TRUE(g.activation.present);
  EXPECT_TRUE(g.activation.cab_cam);
  EXPECT_FALSE(g.activation.external_cam);
  EXPECT_EQ(g.activation.distance, 100.0f);
  EXPECT_TRUE(g.deactivation.external_cam && g.deactivation.passenger_cam);
  EXPECT_FALSE(g.deactivation.distance);
  EXPECT_EQ(g.volume, 0.5f);  // no Volume of its own: its first stream's
  EXPECT_TRUE(g.stereo);
  ASSERT_EQ(g.sound_sources.size(), 2u);
  EXPECT_EQ(g.sound_sources[0].gain, 0.5f);
  EXPECT_EQ(g.sound_sources[1].z, 4.5f);
  EXPECT_EQ(g.sound_sources[1].gain, 1.0f);
  ASSERT_EQ(g.trigger_pairs.size(), 2u);
  EXPECT_EQ(g.trigger_pairs[0].on, (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(g.trigger_pairs[0].off, (std::vector<uint32_t>{12}));
  EXPECT_EQ(g.trigger_pairs[1].halt, (std::vector<uint32_t>{5, 0, 0}));
  EXPECT_EQ(g.nondistributable_triggers, (std::vector<uint32_t>{20, 21}));

  ASSERT_EQ(g.streams.size(), 2u);  // Streams ( 2 ...) with three
  const SoundStream& s = g.streams[0];
  EXPECT_EQ(s.priority, 6);
  EXPECT_EQ(s.volume, 0.5f);
  ASSERT_EQ(s.triggers.size(), 4u);

  const SoundTrigger& initial = s.triggers[0];
  EXPECT_EQ(initial.kind, SoundTriggerKind::initial);
  ASSERT_EQ(initial.actions.size(), 1u);
  EXPECT_EQ(initial.actions[0].kind, Kind::start_loop);
  EXPECT_EQ(names(initial.actions[0].files), (std::vector<std::string>{"idle.wav#-1"}));
  EXPECT_FALSE(initial.actions[0].random_selection);

  const SoundTrigger& discrete = s.triggers[1];
  EXPECT_EQ(discrete.kind, SoundTriggerKind::discrete);
  EXPECT_EQ(discrete.number, 8u);
  ASSERT_EQ(discrete.actions.size(), 2u);
  EXPECT_EQ(discrete.actions[0].kind, Kind::play_one_shot);
  // A number of 0 is kept apart from the -1 of a file that has none.
  EXPECT_EQ(names(discrete.actions[0].files), (std::vector<std::string>{"a.wav#-1", "b.wav#0"}));
  EXPECT_TRUE(discrete.actions[0].random_selection);
  EXPECT_EQ(discrete.actions[1].kind, Kind::disable_trigger);
  EXPECT_EQ(discrete.actions[1].number, 5u);

  const SoundTrigger& variable = s.triggers[2];
  EXPECT_EQ(variable.keyword, "variable_trigger");
  EXPECT_EQ(variable.variable, SoundVariable::speed);
  EXPECT_TRUE(variable.rising);
  EXPECT_EQ(variable.threshold, 5.0f);
  ASSERT_EQ(variable.actions.size(), 1u);
  EXPECT_EQ(variable.actions[0].kind, Kind::release_loop_release_with_jump);
  EXPECT_EQ(variable.actions[0].fade, 0.0f);  // a negative fade is raised to 0

  const SoundTrigger& random = s.triggers[3];
  EXPECT_EQ(random.delay_min, 5.0f);
  EXPECT_EQ(random.delay_max, 5.0f);
  EXPECT_EQ(random.volume_min, 1.0f);
  EXPECT_EQ(random.volume_max, 1.0f);
  EXPECT_EQ(names(random.actions.at(0).files), (std::vector<std::string>{"r.wav#-1"}));

  ASSERT_TRUE(s.volume_curve);
  EXPECT_EQ(s.volume_curve->control, SoundVariable::speed);
  ASSERT_EQ(s.volume_curve->points.size(), 2u);
  EXPECT_EQ(s.volume_curve->points[1].x, 10.0f);
  EXPECT_EQ(s.volume_curve->points[1].y, 1.0f);
  EXPECT_EQ(s.volume_curve->granularity, 0.1f);
  ASSERT_TRUE(s.frequency_curve);
  EXPECT_EQ(s.frequency_curve->control, SoundVariable::distance_travelled);
  EXPECT_EQ(s.frequency_curve->points.size(), 1u);
  // The sources keep an order that is not ascending, so the list must not be sorted on the way.
  EXPECT_EQ(s.sources, (std::vector<uint32_t>{1, 0}));
  ASSERT_TRUE(s.attenuation);
  EXPECT_EQ(s.attenuation->factor, 2.0f);
  EXPECT_EQ(s.attenuation->distance, 0.0f);
  EXPECT_EQ(s.attenuation->model, 1);
  EXPECT_TRUE(s.window_camera);

  const SoundTrigger& event = g.streams[1].triggers.at(0);
  EXPECT_EQ(event.kind, SoundTriggerKind::event);
  EXPECT_EQ(event.event, SoundEvent::wagon_on_junction);
  EXPECT_EQ(event.event_value, 3);

  EXPECT_EQ(script.groups[1].level, 0);
  EXPECT_TRUE(script.groups[1].streams.empty());  // Streams without a count
  EXPECT_FALSE(script.groups[1].activation.present);
  // The list holds the keyword in lower case.
  EXPECT_EQ(script.unknown_keywords, (std::vector<std::string>{"mysteryblock"}));

  ASSERT_EQ(script.named_triggers.size(), 2u);
  EXPECT_EQ(script.named_triggers[0].name, "horn");
  EXPECT_EQ(script.named_triggers[0].code, 10);
  EXPECT_EQ(script.named_triggers[1].name, "bell");
  EXPECT_EQ(script.named_triggers[1].code, 0);
}

TEST(SoundScript, ReadsTheFixtureInBothEncodings) {
  {
    // Names the encoding in each failure message, since both runs fail on the same lines of the
    // shared helper.
    SCOPED_TRACE("UTF-8");
    expect_fixture(parse_sound_script(testing::read_fixture("sound/TRAINS/TRAINSET/X/SOUND/engine.sms")));
  }
  {
    SCOPED_TRACE("UTF-16LE");
    expect_fixture(
        parse_sound_script(testing::read_fixture("sound/TRAINS/TRAINSET/X/SOUND/engine_utf16.sms")));
  }
}

// One stream's first trigger, from a trigger block's text.
SoundScript with_trigger(const std::string& trigger) {
  // The 0 is the group's level and the 1 after streams is its count. That count is needed: a
  // Streams block without one reads as empty, and the trigger under test would never be reached.
  return parse_sound_script("scalabiltygroup ( 0 streams ( 1 stream ( triggers ( 1 " + trigger + " ) ) ) )");
}
// Uses at(), which throws when a level is missing, so a script that was not read fails the test
// instead of indexing past the end. The reference points into the script, so callers must keep the
// script in a variable.
const SoundTrigger& first_trigger(const SoundScript& s) {
  return s.groups.at(0).streams.at(0).triggers.at(0);
}

TEST(SoundScript, TriggerActionsFlattenAndPickTheirKind) {
  // Nested lists flatten, each limited by its own count.
  const SoundScript nested = with_trigger(
      "discrete_trigger ( 3 triggeractions ( 3 triggeractions ( 1 enablestream ( 2 ) posttrigger ( 9 ) )"
      " setstreamvolume ( 0.25 ) wrapper ( increasevariablevalue ( variable2 1.5 ) ) ignored ( ) ) )");
  // The inner list has a count of 1, so it gives enablestream and drops posttrigger. The outer
  // count of 3 covers that inner list, setstreamvolume and wrapper, which leaves the fourth entry,
  // ignored, unread. The block named wrapper is no action itself, but the action inside it is
  // found.
  const auto& actions = first_trigger(nested).actions;
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].kind, Kind::enable_stream);
  EXPECT_EQ(actions[0].number, 2u);
  EXPECT_EQ(actions[1].kind, Kind::set_stream_volume);
  EXPECT_EQ(actions[1].value, 0.25f);
  EXPECT_EQ(actions[2].kind, Kind::increase_variable_value);
  // The keyword's number and the enum value differ by one here: variable2 is value 3.
  EXPECT_EQ(actions[2].variable, SoundVariable(3));
  EXPECT_EQ(actions[2].value, 1.5f);

  // The table's order, not the file's: SetStreamVolume wins over DisableTrigger.
  const SoundScript both = with_trigger("initial_trigger ( disabletrigger ( 4 ) setstreamvolume ( ) )");
  ASSERT_EQ(first_trigger(both).actions.size(), 1u);
  EXPECT_EQ(first_trigger(both).actions[0].kind, Kind::set_stream_volume);
  // An empty SetStreamVolume means full volume, 1.0, not silence.
  EXPECT_EQ(first_trigger(both).actions[0].value, 1.0f);

  // Without a count a play block reads no file; a File without values is skipped but counts.
  const SoundScript uncounted = with_trigger("initial_trigger ( playoneshot ( file ( a.wav ) ) )");
  EXPECT_TRUE(first_trigger(uncounted).actions.at(0).files.empty());
  const SoundScript skipped =
      with_trigger("initial_trigger ( playoneshot ( 2 file ( ) file ( b.wav ) file ( c.wav ) ) )");
  // The count of 2 is used up by the empty File and b.wav, so c.wav is never reached.
  EXPECT_EQ(names(first_trigger(skipped).actions.at(0).files), (std::vector<std::string>{"b.wav#-1"}));
  // Files of a nested play block when the outer one has none.
  const SoundScript inner =
      with_trigger("initial_trigger ( startloop ( 1 startlooprelease ( file ( d.wav 3 ) ) ) )");
  // The outer block decides the kind even though the file comes from the nested block, whose own
  // keyword is a different action.
  EXPECT_EQ(first_trigger(inner).actions.at(0).kind, Kind::start_loop);
  EXPECT_EQ(names(first_trigger(inner).actions.at(0).files), (std::vector<std::string>{"d.wav#3"}));
  // Release with its fade; an action of nothing known is kept with kind 0.
  const SoundScript release = with_trigger("initial_trigger ( releaselooprelease ( ) fade ( 1.5 ) )");
  EXPECT_EQ(first_trigger(release).actions.at(0).kind, Kind::release_loop_release);
  // The fade stands beside the release block in the trigger, not inside it, and still belongs to
  // the action.
  EXPECT_EQ(first_trigger(release).actions.at(0).fade, 1.5f);
  const SoundScript unknown = with_trigger("initial_trigger ( beep ( ) )");
  ASSERT_EQ(first_trigger(unknown).actions.size(), 1u);
  EXPECT_EQ(first_trigger(unknown).actions[0].kind, Kind::none);
  // The prefix tells where the unknown word stood, here in the place of an action.
  EXPECT_EQ(unknown.unknown_keywords, (std::vector<std::string>{"action:beep"}));
}

TEST(SoundScript, UnknownKeywordsAreListedOnce) {
  const SoundScript s = parse_sound_script(
      "scalabiltygroup ( 0 extra ( ) streams ( 2"
      " stream ( triggers ( 3 bell_trigger ( playoneshot ( 1 file ( x.wav ) ) ) bell_trigger ( )"
      "   variable_trigger ( pressure_inc_past 5 ) ) volumecurve ( pressurecontrolled ) )"
      " stream ( triggers ( 1 variable_trigger ( distance_dec_past x ) ) ) ) extra ( ) )");
  const SoundStream& a = s.groups.at(0).streams.at(0);
  // Unknown triggers keep their places, so the variable trigger is still the third. Dropping them
  // would shift the index of each trigger after them.
  ASSERT_EQ(a.triggers.size(), 3u);
  EXPECT_EQ(a.triggers[0].kind, SoundTriggerKind::none);
  // The playoneshot inside the first bell_trigger is not read, because a trigger of unknown kind
  // gets no actions.
  EXPECT_TRUE(a.triggers[0].actions.empty());
  EXPECT_EQ(a.triggers[2].variable, SoundVariable::none);
  EXPECT_EQ(a.volume_curve->control, SoundVariable::none);
  const SoundTrigger& dec = s.groups[0].streams.at(1).triggers.at(0);
  // One keyword carries both the variable and the direction: distance_dec_past is distance,
  // falling. The x is not a number, so the threshold reads as 0.
  EXPECT_EQ(dec.variable, SoundVariable::distance);
  EXPECT_FALSE(dec.rising);
  EXPECT_EQ(dec.threshold, 0.0f);
  // Both bell_trigger blocks give one entry, and so do both extra blocks. The list is not in the
  // order of the file: extra stands before streams in the script but comes after the words found
  // inside the streams.
  EXPECT_EQ(s.unknown_keywords,
            (std::vector<std::string>{"trigger:bell_trigger", "variable:pressure_inc_past",
                                      "curve:pressurecontrolled", "extra"}));
}

TEST(SoundScript, ReadErrorsAndOddUtf16) {
  // Two bytes of byte order mark and a single byte after them: half a UTF-16 unit, which cannot be
  // decoded.
  const SoundScript odd = parse_sound_script("\xFF\xFE\x41");
  EXPECT_EQ(odd.error, "UTF-16LE file has an odd byte count.");
  EXPECT_TRUE(odd.groups.empty());
  core::Vfs vfs;
  vfs.mount_folder(testing::fixture_path("sound"), core::MountOptions{});
  vfs.rebuild_index();
  // The path differs in case from the fixture's folders and file name, and the lookup must still
  // find it.
  EXPECT_EQ(
      load_sound_script(vfs, *core::VirtualPath::parse("trains/trainset/x/sound/ENGINE.sms")).groups.size(),
      2u);
  // A missing file is no exception: the script comes back with its error set, naming the path as
  // it was asked for.
  EXPECT_EQ(load_sound_script(vfs, *core::VirtualPath::parse("SOUND/none.sms")).error,
            "Not found: SOUND/none.sms");
}

TEST(SoundScript, PicksTheGroupOfAUser) {
  // Builds a script whose groups carry nothing but a level, in the order given.
  const auto levels = [](std::initializer_list<int> ls) {
    SoundScript s;
    for (int l : ls) {
      SoundGroup g;
      g.level = l;
      s.groups.push_back(g);
    }
    return s;
  };
  // Turns "no group" into -1, which none of the levels used here can be mistaken for.
  const auto level_of = [](const SoundScript& s, uint8_t mode) {
    return s.pick_group(mode) ? s.pick_group(mode)->level : -1;
  };
  const SoundScript a = levels({7, 0, 5});
  const SoundScript b = levels({7, 5});
  const SoundScript c = levels({5, 3});
  // The pick depends on what else the script holds: mode 3 takes level 0 out of 7, 0, 5, but takes
  // level 5 out of 7, 5, where there is no 0.
  EXPECT_EQ(level_of(a, 3), 0);
  EXPECT_EQ(level_of(b, 3), 5);
  // A script with groups can still have none for a mode, so callers must expect a null pointer
  // here and not just for an empty script.
  EXPECT_EQ(level_of(b, 4), -1);
  EXPECT_EQ(level_of(c, 2), 5);
  EXPECT_EQ(level_of(b, 2), 7);
  EXPECT_EQ(level_of(c, 0), 5);
  EXPECT_EQ(level_of(c, 1), 5);
  EXPECT_EQ(level_of(a, 5), -1);
  // Without groups the answer is null for these modes too, which do find a group in the scripts
  // above.
  EXPECT_EQ(SoundScript{}.pick_group(0), nullptr);
  EXPECT_EQ(SoundScript{}.pick_group(2), nullptr);
}

TEST(SoundScript, CandidateFiles) {
  // Gives the candidates as text in the order they are returned; the order matters, as the
  // script's own folder comes ahead of SOUND.
  const auto texts = [](const std::string& script, const std::string& file) {
    std::vector<std::string> out;
    for (const core::VirtualPath& p : sound_file_candidates(*core::VirtualPath::parse(script), file))
      out.push_back(p.text);
    return out;
  };
  EXPECT_EQ(texts("TRAINS/TRAINSET/X/SOUND/a.sms", "b.wav"),
            (std::vector<std::string>{"TRAINS/TRAINSET/X/SOUND/b.wav", "SOUND/b.wav"}));
  // The script already lies in SOUND, so both candidates are the same path and it is listed once.
  EXPECT_EQ(texts("SOUND/a.sms", "b.wav"), (std::vector<std::string>{"SOUND/b.wav"}));
  // The two folders are compared without regard to case: "sound" and "SOUND" count as one, and the
  // spelling of the script's path is kept.
  EXPECT_EQ(texts("sound/a.sms", "B.WAV"), (std::vector<std::string>{"sound/B.WAV"}));
  // The name is joined to each folder and then resolved: TRAINS/X and ".." give TRAINS/Common,
  // SOUND and ".." give Common. Backslashes count as separators.
  EXPECT_EQ(texts("TRAINS/X/a.sms", "..\\Common\\c.wav"),
            (std::vector<std::string>{"TRAINS/Common/c.wav", "Common/c.wav"}));
  // Names above the root or absolute give nothing.
  EXPECT_EQ(texts("TRAINS/X/a.sms", "../../../../etc/passwd"), std::vector<std::string>{});
  // Each candidate is judged on its own. From TRAINS/X two steps up end at the root, which is
  // allowed; from SOUND they would pass above it, so that one is dropped.
  EXPECT_EQ(texts("TRAINS/X/a.sms", "../../x.wav"), (std::vector<std::string>{"x.wav"}));
  EXPECT_EQ(texts("TRAINS/X/a.sms", "/etc/passwd"), std::vector<std::string>{});
  EXPECT_EQ(texts("TRAINS/X/a.sms", "C:\\x.wav"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

// Every prefix of the real fixture reads without fault (the tree of unbalanced text is read).
TEST(SoundScript, TruncatedFixtureStaysInBounds) {
  // Lengths go up in steps of three bytes from zero, so cuts fall inside words and numbers as well
  // as between blocks. The whole text is among them only if its size divides by three.
  const std::string good = testing::read_fixture("sound/TRAINS/TRAINSET/X/SOUND/engine.sms");
  size_t groups = 0;
  for (size_t n = 0; n <= good.size(); n += 3)
    groups += parse_sound_script(std::string_view(good).substr(0, n)).groups.size();
  // Shows that cut text still yields groups and that the loop did not run over an empty fixture.
  EXPECT_GT(groups, 0u);
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

TEST(SoundScript, GroupsAreFoundByTheirOwnSpelling) {
  const SoundScript s = parse_sound_script(
      "SCALABILTYGROUP ( 3 ) ScalabiltyGroup ( 4 ScalabiltyGroup ( 9 ) ) wrap ( deeper ( scalabiltygroup ( 5 "
      ") ) )"
      " scalabilitygroup ( 6 )");
  ASSERT_EQ(s.groups.size(), 3u);  // a group inside a group is not taken on its own
  // The third group is found two blocks deep, inside wrap and deeper, so groups need not stand at
  // the top.
  EXPECT_EQ(s.groups[0].level, 3);
  EXPECT_EQ(s.groups[1].level, 4);
  EXPECT_EQ(s.groups[2].level, 5);
  // The level 9 group is listed as an unknown word of the group around it. The words wrap, deeper
  // and scalabilitygroup stand outside every group and are not listed.
  EXPECT_EQ(s.unknown_keywords, (std::vector<std::string>{"scalabiltygroup"}));
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

// A bracket that is never closed, or one that closes nothing, is reported with its line; the rest
// is still read as far as it goes.
TEST(SoundScript, UnbalancedBracketsAreReportedWithTheirLine) {
  EXPECT_EQ(
      parse_sound_script(testing::read_fixture("sound/TRAINS/TRAINSET/X/SOUND/engine.sms")).bracket_error,
      "");
  const std::string unclosed =
      "Tr_SMS (\r\n"                                                     // 1
      "\tScalabiltyGroup ( 5\r\n"                                        // 2
      "\t\tStreams ( 2\r\n"                                              // 3
      "\t\t\tStream (\r\n"                                               // 4
      "\t\t\t\tVolume ( 0.5\r\n"                                         // 5: never closed
      "\t\t\t\tTriggers ( 1 Discrete_Trigger ( 8 ) )\r\n"                // 6
      "\t\t\t)\r\n"                                                      // 7
      "\t\t\tStream ( Priority ( 6 ) Comment ( \"a ( in quotes\" )\r\n"  // 8
      "\t\t\t)\r\n"                                                      // 9
      "\t\t)\r\n"                                                        // 10
      "\t)\r\n"                                                          // 11
      ")\r\n";
  const SoundScript s = parse_sound_script(unclosed);
  // Unbalanced brackets go into their own field; error stays empty because the text itself could
  // be read.
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(
      s.bracket_error,
      "unbalanced brackets: 1 block not closed at the end of the file, most likely the one opened on line 5");
  EXPECT_FALSE(s.groups.empty());
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"a ( b ( ) )", ""},
      {"a ( \"(\" )", ""},
      {"a ( b )\n)\n", "unbalanced brackets: the \")\" on line 2 closes no block"},
      // A stray ")" inside the second block shows only at the end of the file; the hint names it.
      {"Tr_SMS (\n"
       "\tStreams ( 2\n"
       "\t\tStream (\n"
       "\t\t\tVolume ( 1 ) )\n"
       "\t\t)\n"
       "\t\tStream (\n"
       "\t\t)\n"
       "\t)\n"
       ")\n",
       "unbalanced brackets: the \")\" on line 9 closes no block; the brackets first go wrong on line 4"},
      {"a (\n  b ( c",
       "unbalanced brackets: 2 blocks not closed at the end of the file, most likely the one opened on line "
       "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(bracket_balance_error(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace tarvelo::formats

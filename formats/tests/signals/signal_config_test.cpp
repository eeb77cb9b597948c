// sigcfg.dat: types, lights, shapes and their lookups, against a hand-written fixture.

#include <gtest/gtest.h>

#include <string>

#include "route/route_content.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

// Parses sigcfg.dat texts and checks the SignalConfig that comes out: its types, lights, shapes,
// warnings and error text. Most tests start from the same fixture, parsed anew on each call, so no
// test depends on another. The lookups hand back pointers that are compared with elements of the
// config's own vectors, so the config has to stay alive, in a named local, while such a pointer is
// used. The later tests pass short literal texts, or go through load_signal_config and a mounted
// directory, and expect failures in the error field instead of an exception.
SignalConfig fixture_config() { return parse_sigcfg(testing::read_fixture("signal/sigcfg.dat")); }

TEST(SignalConfig, ReadsTheFixture) {
  const SignalConfig c = fixture_config();
  // A bad parse still returns a config, so the error is looked at first. The ASSERT lines on sizes
  // and pointers below guard the indexing and dereferencing after them, because EXPECT would carry
  // on.
  EXPECT_EQ(c.error, "");
  ASSERT_EQ(c.light_textures.size(), 2u);
  const LightTexture* red = c.find_light_texture("RED");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->texture_file, "lights.ace");
  EXPECT_EQ(red->u_start, 0.0f);
  EXPECT_EQ(red->v_start, 0.0f);
  EXPECT_EQ(red->u_end, 1.0f);
  EXPECT_EQ(red->v_end, 1.0f);
  EXPECT_EQ(c.light_textures[1].u_start, 0.5f);
  EXPECT_EQ(c.light_textures[1].v_end, 0.5f);

  ASSERT_EQ(c.lights.size(), 2u);
  const LightsTabEntry* light = c.find_light("red");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->colour.alpha, 255);
  EXPECT_EQ(light->colour.red, 255);
  EXPECT_EQ(light->colour.green, 0);
  EXPECT_EQ(light->colour.blue, 12);
  EXPECT_EQ(c.lights[1].colour.alpha, 0);
  EXPECT_EQ(c.find_light("blue"), nullptr);

  ASSERT_EQ(c.signal_types.size(), 3u);
  const SignalType& t = c.signal_types[0];
  EXPECT_EQ(t.name, "rssignal");
  EXPECT_EQ(t.display_name, "RSSignal");
  EXPECT_EQ(t.fn_type, SignalFnType::DISTANCE);
  EXPECT_EQ(t.light_texture, "ylw");
  EXPECT_TRUE(t.semaphore);  // only the first SignalFlags child counts
  ASSERT_EQ(t.lights.size(), 2u);
  EXPECT_EQ(t.lights[0].name, "Red Light");
  EXPECT_FLOAT_EQ(t.lights[0].y, 6.5f);
  EXPECT_FLOAT_EQ(t.lights[0].z, 0.25f);
  EXPECT_FLOAT_EQ(t.lights[0].radius, 0.1f);
  EXPECT_EQ(t.lights[1].index, 1);
  EXPECT_EQ(t.lights[1].z, 0.0f);
  ASSERT_EQ(t.draw_states.size(), 2u);
  EXPECT_EQ(t.draw_states[0].index, 4);
  EXPECT_EQ(t.draw_states[0].semaphore_pos, 0.0f);
  EXPECT_EQ(t.draw_states[1].semaphore_pos, -1.0f);
  ASSERT_EQ(t.draw_states[1].draw_lights.size(), 2u);
  EXPECT_TRUE(t.draw_states[1].draw_lights[0].flashing);
  // The type has two lights, yet 7 is kept: the number is not checked against t.lights, so code
  // that uses it as a position must check the range itself.
  EXPECT_EQ(t.draw_states[1].draw_lights[1].light, 7);
  EXPECT_FALSE(t.draw_states[1].draw_lights[1].flashing);

  // CLEAR_3 is dropped; draw states resolve to positions, ASCII case folded.
  ASSERT_EQ(t.aspects.size(), 5u);
  EXPECT_EQ(t.aspects[0].aspect, SignalAspect::STOP);
  // draw_state is a position in t.draw_states, not the state's own index: position 0 holds the
  // state whose index is 4.
  EXPECT_EQ(t.aspects[0].draw_state, 0);
  // -1 is a different result from the 0 of the last aspect, whose speed child has no usable value.
  // Code that reads speed must keep the two apart.
  EXPECT_EQ(t.aspects[0].speed, -1.0f);
  EXPECT_EQ(t.aspects[1].draw_state, 1);
  // 40 * 1609 / 3600 gives 17.8778. A mile of 1609.344 m would give 17.8816, which is outside the
  // tolerance, so the conversion factor is held by this test.
  EXPECT_NEAR(t.aspects[1].speed, 17.8778f, 1e-4);
  EXPECT_NEAR(t.aspects[2].speed, 16.6667f, 1e-4);  // SpeedKPH wins over SpeedMPH
  EXPECT_EQ(t.aspects[3].aspect, SignalAspect::BLOCK_OBSTRUCTED);
  EXPECT_EQ(t.aspects[4].aspect, SignalAspect::FAILED);
  // -1 means that no draw state belongs to the aspect, so it must be tested for before draw_states
  // is indexed.
  EXPECT_EQ(t.aspects[4].draw_state, -1);
  EXPECT_EQ(t.aspects[4].speed, 0.0f);  // a speed child without a usable value
  EXPECT_EQ(t.num_clear_ahead, 2);
  EXPECT_EQ(t.flash_on, 0.5f);
  EXPECT_EQ(t.flash_off, 0.75f);
  EXPECT_EQ(t.semaphore_info, 0.0f);
  // This is the type whose SignalFnType the second warning calls unknown; it falls back to NORMAL
  // and the type is kept.
  EXPECT_EQ(c.signal_types[1].fn_type, SignalFnType::NORMAL);
  EXPECT_EQ(c.signal_types[1].semaphore_info, -1.0f);
  EXPECT_EQ(c.signal_types[2].fn_type, SignalFnType::NORMAL);

  // Warnings quote the name as the file writes it, not the folded one, and leave error empty: the
  // config is still usable.
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"signal type RSSignal: unknown aspect CLEAR_3",
                                                  "signal type ПРОХОДНОЙ: unknown SignalFnType speed"}));

  ASSERT_EQ(c.signal_shapes.size(), 1u);
  const SignalShape* shape = c.find_signal_shape("Sig_Home.S");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->shape_file, "sig_home.s");
  EXPECT_EQ(shape->description, "Home signal");
  ASSERT_EQ(shape->sub_objects.size(), 4u);
  const SignalSubObject& head = shape->sub_objects[0];
  EXPECT_EQ(head.kind, SignalSubObjectKind::SIGNAL_HEAD);
  EXPECT_EQ(head.signal_type, "rssignal");
  EXPECT_TRUE(head.optional);
  EXPECT_TRUE(head.is_default);
  EXPECT_TRUE(head.jn_link);
  EXPECT_FALSE(head.back_facing);
  EXPECT_EQ(head.jn_links, (std::vector<std::int32_t>{0, 1, 3}));
  EXPECT_EQ(shape->sub_objects[1].kind, SignalSubObjectKind::NUMBER_PLATE);
  EXPECT_TRUE(shape->sub_objects[1].jn_links.empty());
  EXPECT_EQ(shape->sub_objects[2].kind, SignalSubObjectKind::USER);
  EXPECT_EQ(shape->sub_objects[2].user_number, 3);
  EXPECT_TRUE(shape->sub_objects[2].back_facing);
  EXPECT_EQ(shape->sub_objects[3].kind, SignalSubObjectKind::OTHER);

  // An empty name keeps its place in the list, so code that walks script_files must expect one.
  EXPECT_EQ(c.script_files, (std::vector<std::string>{"sigscr.dat", ""}));
  EXPECT_FALSE(c.shunting_auto_mode);  // the later block wins
}

TEST(SignalConfig, NamesMatchInAnyCase) {
  const SignalConfig c = fixture_config();
  // Comparing addresses proves that the lookup returns the stored element itself and not an equal
  // copy.
  for (const char* n : {"rssignal", "RSSIGNAL", "RsSignal"})
    EXPECT_EQ(c.find_signal_type(n), &c.signal_types[0]);
  for (const char* n : {"проходной", "ПРОХОДНОЙ", "ПроХодной"})
    EXPECT_EQ(c.find_signal_type(n), &c.signal_types[1]);
  EXPECT_EQ(c.find_signal_type("home"), nullptr);

  // Two distances are covered: Ѐ and Џ lie 80 code points below their small letters, А to Я 32
  // below. Р (bytes D0 A0) becomes р (D1 80), so the lead byte changes too and folding single
  // bytes would not do.
  EXPECT_EQ(lower_signal_name("ЀЏАПРЯ Ёё"), "ѐџапря ёё");
  EXPECT_EQ(lower_signal_name("ÉA"), "Éa");  // Latin-1 capitals stay
  // A lead byte at the very end has no second byte to read; it is copied unchanged.
  EXPECT_EQ(lower_signal_name("A\xD0"), "a\xD0");
}

TEST(SignalConfig, Utf16CopyReadsTheSame) {
  const SignalConfig a = fixture_config();
  const SignalConfig b = parse_sigcfg(testing::utf16_copy(testing::fixture_path("signal/sigcfg.dat")));
  EXPECT_EQ(b.error, "");
  ASSERT_EQ(b.signal_types.size(), a.signal_types.size());
  // The second name is the Cyrillic one, so a wrong conversion from UTF-16 would show here first.
  EXPECT_EQ(b.signal_types[1].name, a.signal_types[1].name);
  EXPECT_EQ(b.warnings, a.warnings);
  EXPECT_EQ(b.signal_shapes[0].sub_objects.size(), 4u);
}

TEST(SignalConfig, Failures) {
  EXPECT_EQ(parse_sigcfg("").error, "sigcfg.dat has no blocks");
  EXPECT_EQ(parse_sigcfg("x").error, "sigcfg.dat has no blocks");
  // The byte-order mark and one more byte make three bytes, which cannot be split into 16-bit
  // units.
  EXPECT_EQ(parse_sigcfg("\xFF\xFE\x41").error, "UTF-16LE file has an odd byte count.");
  const SignalConfig scripts_only = parse_sigcfg("ScriptFiles ( ScriptFile ( a.dat ) )");
  EXPECT_EQ(scripts_only.error, "sigcfg.dat has no signal types");
  // The error does not empty the config: what was parsed before the check for signal types stays
  // readable.
  EXPECT_EQ(scripts_only.script_files, std::vector<std::string>{"a.dat"});
  // A word such as "yes" does not switch the mode on, while the number 1 in the next check does.
  EXPECT_FALSE(
      parse_sigcfg("SignalTypes ( SignalType ( a ) ) rts_shuntingautomode ( yes )").shunting_auto_mode);
  EXPECT_TRUE(parse_sigcfg("SignalTypes ( SignalType ( a ) ) rts_shuntingautomode ( 1 )").shunting_auto_mode);

  const auto root = testing::scratch_root();
  // Written in capitals and loaded in small letters, so the lookup has to ignore case.
  testing::write_file(root / "ROUTES/Demo/SIGCFG.DAT", testing::read_fixture("signal/sigcfg.dat"));
  const auto vfs = testing::mount_root(root);
  const SignalConfig loaded = load_signal_config(*vfs, testing::vpath("routes/demo"));
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.signal_types.size(), 3u);
  const SignalConfig missing = load_signal_config(*vfs, testing::vpath("routes/none"));
  EXPECT_EQ(missing.error, "sigcfg.dat: Not found: routes/none/sigcfg.dat");
  EXPECT_TRUE(missing.signal_types.empty());
}

TEST(SignalConfig, SubObjectKindsAndUserNumbers) {
  // The number is whatever follows "user": USER3 gives 3, while nothing, a letter or a minus sign
  // gives 0. 99999999999 does not fit in 32 bits and is capped at 32. "use" lacks the full prefix
  // and is OTHER.
  const std::vector<std::pair<const char*, std::pair<SignalSubObjectKind, int>>> cases = {
      {"USER3", {SignalSubObjectKind::USER, 3}},
      {"user", {SignalSubObjectKind::USER, 0}},
      {"userx", {SignalSubObjectKind::USER, 0}},
      // A number that could never name a feature bit is kept where a shift by it is defined.
      {"user-3", {SignalSubObjectKind::USER, 0}},
      {"user99999999999", {SignalSubObjectKind::USER, 32}},
      {"use", {SignalSubObjectKind::OTHER, 0}},
      {"Gradient_Plate", {SignalSubObjectKind::GRADIENT_PLATE, 0}},
      {"DECOR", {SignalSubObjectKind::DECOR, 0}},
  };
  for (const auto& [kind, want] : cases) {
    SCOPED_TRACE(kind);
    // The text has no SignalTypes block, so error is left out of the checks; the shapes are filled
    // in all the same.
    const SignalConfig c = parse_sigcfg(std::string("SignalShapes ( SignalShape ( s.s d SignalSubObjs ( "
                                                    "SignalSubObj ( 0 a b SigSubType ( ") +
                                        kind + " ) ) ) ) )");
    ASSERT_EQ(c.signal_shapes.size(), 1u);
    ASSERT_EQ(c.signal_shapes[0].sub_objects.size(), 1u);
    EXPECT_EQ(c.signal_shapes[0].sub_objects[0].kind, want.first);
    EXPECT_EQ(c.signal_shapes[0].sub_objects[0].user_number, want.second);
  }
}

TEST(SignalConfig, AspectNames) {
  EXPECT_STREQ(signal_aspect_name(SignalAspect::STOP_AND_PROCEED), "STOP_AND_PROCEED");
  EXPECT_STREQ(signal_aspect_name(static_cast<SignalAspect>(10)), "?");
  EXPECT_EQ(signal_aspect_from_name("Clear_2"), SignalAspect::CLEAR_2);
  // Case is ignored but the whole text must match: a trailing space is not trimmed.
  EXPECT_EQ(signal_aspect_from_name("clear_2 "), std::nullopt);
  EXPECT_EQ(signal_aspect_from_name(""), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::formats

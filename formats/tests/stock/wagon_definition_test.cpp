/*
 * Follows rolling stock from the consist entry through the car file and its rts extension to the
 * finished definition. The fixture tests load mounted sample content; the others build a temporary
 * tree or work on inline text. Extension blocks are merged into the main text ahead of the car's
 * own, and the value found first is used. Problems are reported in error strings while the rest of
 * the definition is still filled, so many tests check both.
 */
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/consist_stock.h"

#include "content_vfs.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

class RollingStock : public ::testing::Test {
 protected:
  void SetUp() override { testing::mount_test_content(vfs); }
  core::Vfs vfs;
};

TEST_F(RollingStock, EveryCarOfTheConsistLoadsCompletely) {
  ConsistDefinition consist = load_consist(vfs, "Local_Goods");
  ASSERT_EQ(consist.entries.size(), 4u);
  std::vector<WagonDefinition> cars;
  // Cars are loaded in consist order, which the indexes below rely on: 0 is the locomotive, 1 and
  // 2 the hoppers, 3 the van.
  for (const auto& e : consist.entries) cars.push_back(load_entry_stock(vfs, e));

  const WagonDefinition& loco = cars[0];
  EXPECT_EQ(loco.error, "");
  // Loaded through the consist, the name comes out in lower case; load_rolling_stock_file given
  // TV12 keeps it as written.
  EXPECT_EQ(loco.name, "tv12");
  EXPECT_EQ(loco.type, WagonType::engine);
  ASSERT_TRUE(loco.engine);
  EXPECT_EQ(loco.engine->type, 1);

  for (std::size_t i = 1; i < 3; ++i) {
    const WagonDefinition& hopper = cars[i];
    EXPECT_EQ(hopper.error, "");
    EXPECT_EQ(hopper.type, WagonType::freight);
    EXPECT_EQ(hopper.mass, 50000);
    EXPECT_FALSE(hopper.engine);
    EXPECT_EQ(hopper.brake_distributor_error, "");
    EXPECT_NE(hopper.brake_distributor_text.find("ratio = 2.5"), std::string::npos);
    EXPECT_EQ(hopper.brakes.shoe_kind, BrakeShoeKind::cast_iron);
  }
  // A car without a triple valve ratio says so and is still complete.
  const WagonDefinition& van = cars[3];
  EXPECT_EQ(van.name, "brake van");
  EXPECT_EQ(van.error, "Triple valve ratio non-positive");
  EXPECT_EQ(van.brakes.triple_valve_ratio, 0);
  EXPECT_EQ(van.mass, 20000);
  EXPECT_EQ(van.brakes.max_brake_force, 10000);
  EXPECT_EQ(van.brakes.max_hand_brake_force, 15000);
  // Worked from 20000 kg: 100 per kilogram for the first stiffness, 200 for the second break
  // force.
  EXPECT_EQ(van.couplings[0].stiffness[0], 2000000);  // no Coupling block: from the mass
  EXPECT_EQ(van.couplings[1].break_force[1], 4000000);
  EXPECT_EQ(van.couplings[0].type, 3);
}

TEST_F(RollingStock, ExtensionFileValuesWin) {
  WagonDefinition d = load_rolling_stock_file(vfs, "TV12", "TV12", true);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.name, "TV12");
  EXPECT_EQ(d.mass, 82000);  // .rtseng Mass ( 82000kg ) over Mass ( 80t )
  EXPECT_EQ(d.shape, "tv12_rts.s");
  ASSERT_TRUE(d.engine);
  EXPECT_EQ(d.engine->max_power, 1200000);  // .rtseng MaxPower ( 1200kw ) over 1000hp
  EXPECT_EQ(d.engine->library_module, "tv12 loco.dll");
  EXPECT_EQ(d.engine->library_module_value, 2);
  EXPECT_EQ(d.engine->cabin, "tv12cab.dll");
  EXPECT_EQ(d.engine->num_engines, 2);
  EXPECT_EQ(d.engine->num_axles, 6);
  EXPECT_EQ(d.engine->sme_cable[0], 1);
  EXPECT_EQ(d.engine->sme_cable[1], 0);
  EXPECT_EQ(d.engine->excluded_pantographs, 5);
  EXPECT_EQ(d.engine->always_use_panto, 44);
  EXPECT_EQ(d.engine->train_plugin, "tv12_plugin.so");
  ASSERT_EQ(d.engine->line_voltages.size(), 2u);
  EXPECT_EQ(d.engine->line_voltages[0].values, (std::array<float, 4>{3000, 2200, 4000, 0}));
  EXPECT_EQ(d.engine->line_voltages[1].values, (std::array<float, 4>{25000, 0, 0, 0}));
  ASSERT_EQ(d.engine->engine_parameters.size(), 2u);
  EXPECT_EQ(d.engine->engine_parameters[1].text, "eco");
  ASSERT_EQ(d.engine->aux_libraries.size(), 1u);
  const LocomotiveLibrary& brakes = d.engine->aux_libraries[0];
  EXPECT_EQ(d.engine->has_brakes_library, 1);
  EXPECT_EQ(d.engine->br_manu1, 3);
  EXPECT_FLOAT_EQ(d.engine->br_zarpress, 4.5f);
  EXPECT_EQ(d.engine->br_kkid1, -1);
  EXPECT_EQ(brakes.sound_type, 0);
  EXPECT_EQ(brakes.sound_position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(brakes.sound_external, 1);
  ASSERT_EQ(brakes.calls.size(), 2u);
  EXPECT_EQ(brakes.calls[0].name, "init");
  EXPECT_EQ(brakes.calls[0].value, -2);
  // The rts light takes the place of the first standard light.
  ASSERT_EQ(d.lights.size(), 3u);
  EXPECT_EQ(d.lights[0].type, 4);
  EXPECT_EQ(d.lights[0].spot_exponent, 128);
  EXPECT_EQ(d.lights[1].type, 1);
  EXPECT_EQ(d.lights[2].type, 0);
  EXPECT_TRUE(d.lights[2].states.empty());
  // A missing distributor script is reported in its own field, so it leaves d.error empty.
  EXPECT_EQ(d.brake_distributor_error,
            "missing_valve.lua: Not found: TRAINS/TRAINSET/TV12/missing_valve.lua");
  EXPECT_EQ(d.brake_distributor_text, "");
}

TEST_F(RollingStock, TheUtf16MainFileReadsWithUnitsConverted) {
  WagonDefinition d = load_rolling_stock_file(vfs, "TV12", "TV12", true);
  EXPECT_FLOAT_EQ(d.width, 3.1f);
  EXPECT_FLOAT_EQ(d.length, 17.5f);
  EXPECT_FLOAT_EQ(d.wheel_radius, 0.508f);
  EXPECT_EQ(d.num_wheels, 12);
  EXPECT_EQ(d.exterior_sound, "tv12_ext.sms");
  EXPECT_EQ(d.cab_sound, "tv12_cab.sms");
  EXPECT_FLOAT_EQ(d.derail_rail_height, 0.04f);
  EXPECT_EQ(d.derail_rail_force, 200000);
  EXPECT_EQ(d.derail_buffer_force, 400000);
  EXPECT_EQ(d.frame_osc_correction, (std::array<float, 3>{0, 0.5f, 0}));
  EXPECT_EQ(d.friction[0], 560);
  EXPECT_EQ(d.friction[2], -1);
  EXPECT_EQ(d.adhesion, (std::array<float, 4>{0.3f, 0.4f, 2, 0}));
  // The factor is 30 per kilogram of the merged mass, 82000, not of the 80000 in the main file.
  EXPECT_DOUBLE_EQ(d.frame_spring_stiffness, 82000.0 * 30);

  const Coupling& front = d.couplings[0];
  EXPECT_EQ(front.type, 0);
  EXPECT_EQ(front.rigid, 1);
  EXPECT_EQ(front.stiffness, (std::array<float, 2>{1e6f, 5e6f}));
  EXPECT_EQ(front.break_force, (std::array<float, 2>{1.5e6f, 1.5e6f}));
  EXPECT_FLOAT_EQ(front.r0[0], 0.1f);
  EXPECT_FLOAT_EQ(front.r0[1], 0.15f);
  EXPECT_FLOAT_EQ(front.velocity, 0.1f);
  // The rear coupling borrows from the front one, so the front has to be complete before it.
  const Coupling& rear = d.couplings[1];
  EXPECT_EQ(rear.type, 2);
  EXPECT_EQ(rear.stiffness, front.stiffness);  // zeros taken from the front coupling
  EXPECT_EQ(rear.damping, front.damping);
  EXPECT_EQ(rear.break_force,
            (std::array<float, 2>{82000.0f * 100, 82000.0f * 200}));  // always from the mass

  const BrakeEquipment& b = d.brakes;
  EXPECT_EQ(b.equipment, BrakeEquipment::handbrake | BrakeEquipment::triple_valve |
                             BrakeEquipment::auxiliary_reservoir | BrakeEquipment::ep_brake);
  EXPECT_EQ(b.system, BrakeEquipment::air_twin_pipe | BrakeEquipment::electro_pneumatic);
  EXPECT_EQ(b.max_brake_force, 20000);
  EXPECT_EQ(b.max_hand_brake_force, 20000);
  EXPECT_EQ(b.triple_valve_ratio, 2.5f);
  EXPECT_FLOAT_EQ(b.max_release_rate, 1.0f);
  EXPECT_FLOAT_EQ(b.max_application_rate, 2.0f);
  EXPECT_FLOAT_EQ(b.max_aux_charging_rate, 0.5f);
  EXPECT_FLOAT_EQ(b.cylinder_pressure_for_max_force, 4.0f);
  EXPECT_EQ(b.distributor, "missing_valve.lua");

  const WagonLights& second = d.lights[1];
  ASSERT_EQ(second.states.size(), 2u);
  EXPECT_EQ(second.states[1].duration, 2);
  EXPECT_EQ(second.states[1].position, (std::array<float, 3>{1, 2, 0}));

  const EngineDefinition& e = *d.engine;
  EXPECT_NEAR(e.max_velocity, 26.8224, 1e-4);
  EXPECT_EQ(e.max_force, 250000);
  EXPECT_EQ(e.max_continuous_force, 180000);
  EXPECT_EQ(e.max_current, 1200);
  EXPECT_EQ(e.max_sanding_time, -1);
  EXPECT_EQ(e.main_reservoir_volume, 20);
  EXPECT_EQ(e.max_dynamic_brake_force, 150000);
  EXPECT_EQ(e.has_cab_view, 1);
  EXPECT_EQ(e.throttle_notches, 8);
  EXPECT_EQ(e.smoke_initial_rate, 1);
  EXPECT_EQ(e.smoke_max_rate, 2);
  ASSERT_EQ(e.exhausts.size(), 2u);
  const DieselExhaust& x1 = e.exhausts[0];
  EXPECT_EQ(x1.position, (std::array<float, 3>{-0.5f, 4.2f, 3}));
  EXPECT_EQ(x1.magnitude, (std::array<float, 2>{1, 3}));
  EXPECT_EQ(x1.dispersion, 2);
  EXPECT_EQ(x1.texture, "smoke.ace");
  EXPECT_EQ(x1.colour, 0xCF656577u);
  const DieselExhaust& x2 = e.exhausts[1];
  EXPECT_EQ(x2.colour, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(x2.magnitude[0], 1.3f);
  EXPECT_EQ(x2.magnitude[1], 1.0f);
  EXPECT_EQ(x2.dispersion, 1);
  EXPECT_EQ(x2.mass, 1);
}

TEST_F(RollingStock, AMalformedExtensionIsReportedAndTheMainFileUsed) {
  WagonDefinition d = load_rolling_stock_file(vfs, "Hoppers", "Tank", false);
  EXPECT_EQ(d.error, "TRAINS/TRAINSET/Hoppers/Tank.rtswag: unclosed wagon block");
  EXPECT_EQ(d.mass, 30000);
  EXPECT_EQ(d.shape, "tank.s");
  EXPECT_EQ(d.type, WagonType::other);
}

// The base car weighs 10 t. The unclosed extension holds Mass ( 12t ), yet the mass stays 10000,
// so a rejected extension changes no value checked here. An Engine block alone is accepted and
// gives even a .wag car an engine.
TEST(RollingStockExtension, EachKindOfExtensionFile) {
  struct Case {
    std::string ext;
    std::string error;
    float mass;
    bool engine;
  } cases[] = {
      {"", "", 10000, false},
      {"Wagon ( Mass ( 12t ) WheelRadius ( 1ft ) )", "", 12000, false},
      {"Engine ( Type ( Electric ) )", "", 10000, true},
      {"\xff\xfe\x41", "TRAINS/TRAINSET/F/c.rtswag: UTF-16LE file has an odd byte count.", 10000, false},
      {"just words", "TRAINS/TRAINSET/F/c.rtswag: no wagon, engine or engextended block", 10000, false},
      {"Wagon ( Mass ( 12t ) Engine ( x )", "TRAINS/TRAINSET/F/c.rtswag: unclosed wagon block", 10000, false},
  };
  for (const Case& c : cases) {
    testing::TempTree tree;
    // Size and the valve ratio are given so that the base car has no error of its own.
    tree.write("TRAINS/TRAINSET/F/c.wag", "Wagon ( c Size ( 1 1 1 ) Mass ( 10t ) TripleValveRatio ( 1 ) )");
    // An empty ext stands for no extension file, not for an empty one.
    if (!c.ext.empty()) tree.write("TRAINS/TRAINSET/F/c.rtswag", c.ext);
    core::Vfs vfs;
    vfs.mount_folder(tree.root(), core::MountOptions{});
    vfs.rebuild_index();
    WagonDefinition d = load_rolling_stock_file(vfs, "F", "c", false);
    EXPECT_EQ(d.error, c.error) << c.ext;
    EXPECT_EQ(d.mass, c.mass) << c.ext;
    EXPECT_EQ(d.engine.has_value(), c.engine) << c.ext;
    if (c.mass == 12000) {
      EXPECT_FLOAT_EQ(d.wheel_radius, 0.3048f);
    }
    if (c.engine) {
      EXPECT_EQ(d.engine->type, 0);
    }
  }
}

// With no file to parse, the definition keeps its defaults. The valve ratio is then 1, whereas a
// car that was read without one has 0 and an error.
TEST_F(RollingStock, ReadFailuresGiveADefaultDefinition) {
  WagonDefinition d = load_rolling_stock_file(vfs, "Nowhere", "Ghost", false);
  EXPECT_EQ(d.error, "Not found: TRAINS/TRAINSET/Nowhere/Ghost.wag");
  EXPECT_EQ(d.name, "Ghost");
  EXPECT_EQ(d.type, WagonType::other);
  EXPECT_EQ(d.pantograph_raise_time, 3.0f);
  EXPECT_EQ(d.derail_rail_force, 240000);
  EXPECT_FALSE(d.engine);
  EXPECT_EQ(d.brakes.triple_valve_ratio, 1.0f);

  // A consist's car that is missing is named as the consist wrote it.
  const ConsistDefinition consist = parse_consist("TrainCfg ( x Wagon ( WagonData ( GhostCar NoWhere ) ) )");
  ASSERT_EQ(consist.entries.size(), 1u);
  // WagonData holds the file name first and the folder second, and the written form turns them
  // round.
  EXPECT_EQ(entry_name_as_written(consist.entries[0]), "NoWhere/GhostCar");
  const WagonDefinition ghost = load_entry_stock(vfs, consist.entries[0]);
  EXPECT_EQ(ghost.error, "Not found: TRAINS/TRAINSET/NoWhere/GhostCar.wag");
  EXPECT_EQ(ghost.name, "ghostcar");
}

TEST(TrainsetPaths, BuildCarAndExtensionPaths) {
  EXPECT_EQ(trainset_file_path("ER2", "ER2-1", true).text, "TRAINS/TRAINSET/ER2/ER2-1.eng");
  EXPECT_EQ(trainset_file_path("ER2", "ER2-1", false).text, "TRAINS/TRAINSET/ER2/ER2-1.wag");
  EXPECT_EQ(rts_extension_path("TRAINS/TRAINSET/a/b.eng"), "TRAINS/TRAINSET/a/b.rtseng");
  // The last dot belongs to the folder a.b, so the file has no extension and the result is empty.
  EXPECT_EQ(rts_extension_path("TRAINS/TRAINSET/a.b/c"), "");
  EXPECT_EQ(rts_extension_path("noext"), "");
}

// Readers take the first block of a name, so the extension's mass is put ahead of the car's: 2t is
// read and 1t is shadowed. The absent engine block is appended at the end, and the empty
// engextended adds nothing.
TEST(MergeStfBlocks, PutsExtensionValuesFirstOrAppendsTheBlock) {
  std::string main = "wagon ( mass ( 1t ) )";
  merge_stf_blocks(main, "wagon ( mass ( 2t ) ) engine ( x ( 1 ) ) engextended ( )",
                   {"wagon", "engine", "engextended"});
  EXPECT_EQ(main, "wagon ( mass ( 2t )\r\nmass ( 1t ) )\r\nengine (\r\nx ( 1 )\r\n)\r\n");
}

TEST(ParseWagon, ValueRules) {
  // Supplies the name and a valid Size, so the checks on body see no size error. Text in rest
  // follows the closed Wagon block, which is where Engine goes.
  auto wagon = [](const std::string& body, const std::string& rest = "") {
    return parse_wagon("Wagon ( w Size ( 1 1 1 ) " + body + " ) " + rest);
  };
  EXPECT_EQ(parse_wagon("Engine ( x )").error, "no Wagon block");
  EXPECT_EQ(wagon("").error, "Triple valve ratio non-positive");
  EXPECT_EQ(parse_wagon("Wagon ( w Size ( 3 4 0 ) TripleValveRatio ( 2 ) )").error, "bad Size");
  EXPECT_EQ(parse_wagon("Wagon ( w TripleValveRatio ( 2 ) )").error, "bad Size");
  EXPECT_EQ(wagon("Type ( tank )").type, WagonType::other);
  // Type ( 4 ) belongs to the light; only a direct child sets the type of the wagon.
  EXPECT_EQ(wagon("RTSLights ( 1 RTSLight ( Type ( 4 ) ) ) Type ( Freight )").type, WagonType::freight);
  EXPECT_EQ(wagon("Mass ( 60t )").mass, 60000);
  EXPECT_EQ(wagon("Mass ( 60000kg )").mass, 60000);
  EXPECT_EQ(wagon("Mass ( 60 )").mass, 60000);
  // The count wraps like a byte: 260 - 256 = 4.
  EXPECT_EQ(wagon("NumWheels ( 260 )").num_wheels, 4);
  // Zero counts as not given and brings the default back, as it does for DerailRailForce below.
  EXPECT_EQ(wagon("PantographRaiseTime ( 0 )").pantograph_raise_time, 3.0f);
  EXPECT_EQ(wagon("PantographRaiseTime ( 5 )").pantograph_raise_time, 5.0f);
  EXPECT_EQ(wagon("DerailRailForce ( 0 )").derail_rail_force, 240000);
  EXPECT_EQ(wagon("Friction ( 5 0 0 1 1 )").friction[1], 1.0f);
  WagonDefinition heavy = wagon("Mass ( 50t )");
  // From the mass: 50000 * 30 = 1500000, and 50000 * 1.25 = 62500 for the damping.
  EXPECT_DOUBLE_EQ(heavy.frame_spring_stiffness, 1500000);
  EXPECT_DOUBLE_EQ(heavy.frame_spring_damping, 62500);
  // The block is present, so the mass is not used, even though its text is no number and reads as
  // 0.
  EXPECT_EQ(wagon("FrameSpringStiffness ( soft )").frame_spring_stiffness, 0);
  EXPECT_EQ(wagon("WagonShape ( a.s ) RTSWagonShape ( \"\" )").shape, "a.s");
  EXPECT_EQ(wagon("Sound ( s.sms )").exterior_sound, "s.sms");
  // An Engine inside a comment must not give the car an engine.
  EXPECT_FALSE(wagon("", "Comment ( Engine ( Type ( Electric ) ) )").engine);
  EXPECT_EQ(wagon("", "Engine ( Type ( electric ) )").engine->type, 0);
  // The wagon's own Type does not reach the engine: an empty Engine block gives 3, not the 0 of
  // electric.
  EXPECT_EQ(wagon("Type ( Electric )", "Engine ( )").engine->type, 3);

  auto lights = [&](const std::string& list) { return wagon(list).lights; };
  // The leading count sets the size of the list. With 2 the third light is dropped, with 3 the
  // missing ones are added with type 0, without a count there are none, and a huge count stops at
  // 8192.
  EXPECT_EQ(lights("Lights ( 2 Light ( Type ( 1 ) ) Light ( Type ( 2 ) ) Light ( Type ( 3 ) ) )").size(), 2u);
  auto three = lights("Lights ( 3 Light ( Type ( 1 ) ) )");
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].type, 1);
  EXPECT_EQ(three[2].type, 0);
  EXPECT_TRUE(lights("Lights ( Light ( Type ( 1 ) ) )").empty());
  EXPECT_EQ(lights("Lights ( 99999999999 )").size(), 8192u);
}

TEST(BrakeEquipment, KeywordRules) {
  // Calls the parser on bare text with no car around it, so the keywords are already written in
  // lower case.
  auto brakes = [](const std::string& text, std::string* message = nullptr) {
    BrakeEquipment b;
    std::string error;
    parse_brake_equipment(text, b, error);
    if (message) *message = error;
    return b;
  };
  std::string msg;
  EXPECT_EQ(brakes("triplevalveratio ( 2.5 )", &msg).triple_valve_ratio, 2.5f);
  EXPECT_EQ(msg, "");
  // 11 is 8 + 2 + 1, three bits for three words, and auxilary_reservoir must be known in just this
  // spelling.
  EXPECT_EQ(brakes("brakeequipmenttype ( \"handbrake, auxilary_reservoir, triple_valve\" )").equipment, 11);
  BrakeEquipment no_hand = brakes("brakeequipmenttype ( triple_valve ) maxhandbrakeforce ( 20kn )");
  // A hand brake force without a handbrake in the equipment is dropped: 20kn gives 0.
  EXPECT_EQ(no_hand.max_hand_brake_force, 0);
  // The electro-pneumatic bit needs the word itself.
  struct Case {
    const char* body;
    std::uint16_t system;
  } systems[] = {
      {"ep", BrakeEquipment::electro_pneumatic},
      {"\"air_twin_pipe, ep\"", BrakeEquipment::air_twin_pipe | BrakeEquipment::electro_pneumatic},
      {"electro-pneumatic", BrakeEquipment::electro_pneumatic},
      {"deep", 0},
      {"vacuum_single_pipe", BrakeEquipment::vacuum_single_pipe},
      {"steep", 0},
      {"air_charge_pipe", BrakeEquipment::air_twin_pipe},
  };
  // "deep" and "steep" end in the letters ep but set no bit, so a plain substring search would not
  // do.
  for (const Case& c : systems)
    EXPECT_EQ(brakes(std::string("brakesystemtype ( ") + c.body + " )").system, c.system) << c.body;
  // 14.69 is stored as 1.0. An rts release rate of 0 leaves the plain rate standing, but an rts
  // application rate of 0 replaces it.
  EXPECT_FLOAT_EQ(brakes("maxreleaserate ( 14.69 ) rtsmaxreleaserate ( 0 )").max_release_rate, 1.0f);
  EXPECT_FLOAT_EQ(brakes("maxapplicationrate ( 14.69 ) rtsmaxapplicationrate ( 0 )").max_application_rate,
                  0.0f);
  // The addition comes before the scaling: (20000 + 5000) * 2 = 50000.
  EXPECT_EQ(brakes("maxbrakeforce ( 20kn ) addbrakeforce ( 5kn ) scalebrakeforce ( 2 )").max_brake_force,
            50000);
  EXPECT_EQ(brakes("tarvbrakeforce ( -5kn )").tarv_brake_force, 0);
  EXPECT_FLOAT_EQ(brakes("trainpipeleakrate ( 1.469 )").pipe_leak_rate, 0.1f);
}

TEST(Coupling, SpringRules) {
  Coupling c;
  // Range end 18 is the length of the literal. Only a zero is replaced, so -1 stays and the second
  // value becomes 50000 * 120 = 6000000. Damping uses 200 and 250 per kilogram, break force 100
  // and 200.
  parse_coupling("stiffness ( -1 0 )", {0, 18}, 50000, nullptr, c);
  EXPECT_EQ(c.stiffness[0], -1);
  EXPECT_EQ(c.stiffness[1], 6000000);
  EXPECT_EQ(c.damping, (std::array<float, 2>{10000000, 12500000}));
  EXPECT_EQ(c.break_force, (std::array<float, 2>{5000000, 10000000}));
  EXPECT_EQ(c.type, 3);
  std::string text = "type ( bar ) break ( 500kn ) couplinghasrigidconnection ( 0 )";
  // c is used again, so this also shows that old values are overwritten: the second break force is
  // worked out anew as 1000 * 200 = 200000.
  parse_coupling(text, {0, text.size()}, 1000, nullptr, c);
  EXPECT_EQ(c.type, 1);
  EXPECT_EQ(c.break_force[0], 500000);
  EXPECT_EQ(c.break_force[1], 200000);
  // rigid is 1 although the block holds 0, so that 0 does not clear it.
  EXPECT_EQ(c.rigid, 1);
}

}  // namespace
}  // namespace tarvelo::formats

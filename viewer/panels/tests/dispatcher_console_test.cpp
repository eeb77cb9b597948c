// The dispatcher's console in a headless interface over the demo's train view and a client that
// echoes: the server's state as shown, the console texts each control sends, new trains, nicks
// that cannot be sent, the map's selection followed, and the track control window sending through the
// client.

#include "tarvelo/viewer/panels/console/dispatcher_console.h"

#include "echo_play_client.h"
#include "headless_ui.h"
#include "tarvelo/viewer/panels/console/consist_file.h"
#include "tarvelo/viewer/panels/console/console_texts.h"
#include "tarvelo/viewer/panels/scene_track_control_adapter.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "train_view_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo::viewer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The trains are listed by id, not by the number shown to the dispatcher.
net::ConsolePlayer user(std::uint32_t id, const char* nick, std::uint8_t flags,
                        std::vector<std::uint32_t> trains = {}) {
  net::ConsolePlayer p;
  p.id = id;
  p.nickname = net::utf8_to_utf16(nick);
  p.flags = flags;
  p.trains = std::move(trains);
  return p;
}

// The id is what commands carry and the number is what the dispatcher reads, so the two differ in
// these tests. Every train gets four cars.
net::ConsoleTrain train(std::uint32_t id, std::uint32_t number, std::uint16_t kind, float speed, bool stands,
                        std::uint32_t driver = 0, std::uint32_t junctions = 0) {
  net::ConsoleTrain t;
  t.id = id;
  t.number = number;
  t.kind = kind;
  t.speed = speed;
  t.stands = stands;
  t.driver = driver;
  t.route_junctions = junctions;
  t.cars = 4;
  return t;
}

TEST(ConsoleTexts, ClockKindsStatusesNumbersAndFilter) {
  // The fraction is cut off, so 45296.7 reads 12:34:56. The clock wraps both ways: 90000 is an
  // hour past midnight, and -1 is the last second of the day before. Unlike the activity's clock
  // text, NaN reads as zeros.
  const std::pair<float, const char*> clocks[] = {{45296.7f, "12:34:56"},
                                                  {90000.0f, "01:00:00"},
                                                  {-1.0f, "23:59:59"},
                                                  {0.0f, "00:00:00"},
                                                  {std::nanf(""), "00:00:00"}};
  for (const auto& [t, text] : clocks) EXPECT_EQ(console_clock_text(t), text) << t;
  EXPECT_STREQ(console_kind_label(3), "rolling (LOOSE)");
  EXPECT_STREQ(console_kind_label(7), "?");
  // Without bit 1 a player is away, whatever other bits are set. With it, bit 4 makes a
  // dispatcher, bit 2 alone beside it means playing, and neither means in the menu.
  const std::pair<std::uint8_t, const char*> statuses[] = {
      {1 | 2 | 4, "dispatcher"}, {2 | 8, "away"}, {0, "away"}, {1 | 2, "playing"}, {1, "in the menu"}};
  for (const auto& [flags, text] : statuses) EXPECT_STREQ(console_status_label(flags), text) << int(flags);
  // Reading stops at the first character that is not a digit, so "12a" gives 12 and "a1" gives 0.
  // A number too large for 32 bits stays at the highest value and does not wrap round.
  const std::pair<const char*, std::uint32_t> numbers[] = {
      {"12a", 12}, {"", 0}, {"a1", 0}, {"007", 7}, {"99999999999", 0xFFFFFFFFu}};
  for (const auto& [text, n] : numbers) EXPECT_EQ(leading_number(text), n) << text;
  // The filter text has to occur somewhere in the name, whatever its case, and an empty filter
  // lets everything pass.
  EXPECT_TRUE(consist_filter_passes("es4", "2ES4K_pass"));
  EXPECT_FALSE(consist_filter_passes("es4k", "ES4"));
  EXPECT_TRUE(consist_filter_passes("", "x"));
  EXPECT_EQ(quoted("Ann"), "\"Ann\"");
  // A nick goes into a command between quotes, so a quote or a line break inside it would end the
  // name or the command early. Letters outside ASCII are fine.
  EXPECT_FALSE(sendable_nick("a\"b"));
  EXPECT_FALSE(sendable_nick("a\nb"));
  EXPECT_TRUE(sendable_nick("Анна"));
}

// Draws the console frame by frame over the demo view, with a client that records what is sent.
// Input is queued in inputs and takes effect when the next frame is drawn. The panel stays null
// except in the test of the map's selection.
struct ConsoleOnDemo : ::testing::Test {
  testing::DemoView demo;
  testing::HeadlessUi ui;
  testing::EchoPlayClient client;
  DispatcherConsole console;
  QueuedInputs inputs;
  std::unique_ptr<TrackControlPanel> panel;

  ConsoleOnDemo() {
    // The texts expected in these tests belong to language 1. The setting outlives the fixture, so
    // the destructor puts it back to 0.
    set_language(1);
    console.inputs = &inputs;
    frame();  // the window exists; tall enough for every section from now on
  }
  ~ConsoleOnDemo() override { set_language(0); }

  std::string frame() {
    ImGui::NewFrame();
    // Setting a size by name has no effect until ImGui knows the window, which is why the
    // constructor draws a frame first. The height keeps the lower sections from being clipped and
    // so missing from the logged text.
    ImGui::SetWindowSize("###console_panel", ImVec2(1100, 2400));
    std::string text = logged_text([&] { console.draw(client, *demo.train_view, panel.get(), *demo.vfs); });
    ImGui::Render();
    return text;
  }
  // The label is the widget's full ImGui label, including any part after ##, which tells rows with
  // equal visible text apart.
  std::string click(std::string label) {
    inputs.clicks.push_back(std::move(label));
    return frame();
  }
  void state() {
    net::ConsoleState s;
    s.time = 45296.7f;
    s.admitting = true;
    // Train 99 is not among the trains below. Ann holds it beside a known train and Gone holds
    // nothing else, so the two rows show that an unknown id is left out.
    s.players = {user(5, "Ann", 1 | 2, {3, 99}), user(6, "Disp", 1 | 2 | 4), user(7, "Gone", 2, {99}),
                 user(8, "Bad\"Nick", 1)};
    // Train 3 runs backwards at -12.5 and is shown without the sign: 12.5 * 3.6 is 45 km/h. Train
    // 4 has a speed but stands, and standing wins. Its kind 7 has no label.
    s.trains = {train(3, 12, 1, -12.5f, false, 5), train(4, 40, 7, 30.0f, true, 0, 2)};
    client.state = s;
  }
};

TEST_F(ConsoleOnDemo, TheServersStateAsShown) {
  // No state has arrived yet, so the console shows the waiting text in place of the tables.
  std::string text = frame();
  EXPECT_THAT(text, HasSubstr("waiting for the server's state..."));
  EXPECT_THAT(text, Not(HasSubstr("Nick")));
  state();
  text = frame();
  for (const char* shown : {"Time 12:34:56", "12 (3)", "a player's", "45 km/h", "Ann", "40 (4)", "?",
                            "stands", "2 junctions", "dispatcher", "away", "playing", "in the menu",
                            "Take no new players", "Pick a train in the list: the map shows it."})
    EXPECT_THAT(text, HasSubstr(shown)) << shown;
  EXPECT_THAT(text, Not(HasSubstr("30 km/h"))) << "a standing train shows no speed";
  // Ann holds train 3 (number 12) and the unknown 99; Gone holds only 99.
  for (const char* row :
       {"| 12 (3) | a player's | Ann | 45 km/h | - |", "| 40 (4) | ? | - | stands | 2 junctions |",
        "| Ann | playing | 12 |", "| Gone | away | - |", "| Disp | dispatcher | - |"})
    EXPECT_THAT(text, HasSubstr(row)) << text;
}

TEST_F(ConsoleOnDemo, EachControlSendsItsConsoleText) {
  state();
  frame();
  click("Pause");
  // With no player chosen the message goes to everyone, as "say *". After Ann's row is clicked,
  // the same text goes to her by name.
  inputs.typed.emplace_back("message", "hello");
  click("Send");
  // Sending empties the field, so the test has to type the text again for the next message.
  EXPECT_EQ(console.message_text[0], '\0');
  click("Ann##user5");
  EXPECT_EQ(console.chosen_player, 5u);
  EXPECT_THAT(frame(), HasSubstr("a message to Ann"));
  inputs.typed.emplace_back("message", "hello");
  click("Send");
  click("12 (3)##train3");
  EXPECT_EQ(console.chosen_train, 3u);
  const std::string details = frame();
  EXPECT_THAT(details, HasSubstr("Train 12, 4 cars"));
  click("Give to the player");
  click("Take back");
  click("Cancel the route");  // train 3's route holds no junction: disabled
  inputs.typed.emplace_back("route_to", "NM1 NM3");
  click("Set the route");
  click("Remove");
  click("Drop the player");
  // This drops the choice of a player, and that is what disables the next button.
  click("To everyone");
  click("Drop the player");  // no nick now: disabled
  inputs.typed.emplace_back("time", "08:30");
  click("Set the time");
  // The state says that the server admits players, so the button offers the opposite and sends
  // "admit off".
  click("Take no new players");
  inputs.typed.emplace_back("command", "help");
  inputs.entered.push_back("command");
  frame();
  EXPECT_EQ(console.command_text[0], '\0');
  inputs.entered.push_back("command");  // empty: nothing
  frame();
  // The whole list is compared, so it also proves that the disabled buttons and the empty command
  // line sent nothing.
  EXPECT_EQ(client.commands,
            (std::vector<std::string>{"pause", "say * hello", "say \"Ann\" hello", "assign 3 \"Ann\"",
                                      "unassign 3", "route 3 NM1 NM3", "remove 3", "kick \"Ann\"",
                                      "time 08:30", "admit off", "help"}));
  EXPECT_EQ(client.log.front(), "> pause");
  EXPECT_EQ(client.log.back(), "> help");
}

TEST_F(ConsoleOnDemo, ANickThatWouldSplitTheTextIsNotSent) {
  state();
  frame();
  // The quote in this nick would close the quoted name early. The row can still be chosen; it is
  // the sending that is refused.
  click("Bad\"Nick##user8");
  click("4 (4)##train4");
  click("40 (4)##train4");
  click("Give to the player");
  click("Drop the player");
  inputs.typed.emplace_back("message", "hi; kick \"Ann\"");
  click("Send");
  EXPECT_TRUE(client.commands.empty());
  // There is one refusal for each of the three attempts: giving the train, dropping the player and
  // sending the message.
  EXPECT_EQ(client.log, std::vector<std::string>(3, "the player's name cannot be sent"));
}

TEST_F(ConsoleOnDemo, NewTrainsArePlacedFromTheirConsistFile) {
  click("New train");
  const std::vector<std::string>& list = demo.view->consist_list();
  // The list is searched by display name, but the console identifies a consist by its full entry,
  // so the entry goes into the row's label and into chosen_consist.
  const auto goods = std::find_if(
      list.begin(), list.end(), [](const std::string& e) { return consist_display_name(e) == "Demo_Goods"; });
  ASSERT_NE(goods, list.end());
  inputs.typed.emplace_back("consist_filter", "GOODS");
  std::string text = frame();
  EXPECT_THAT(text, HasSubstr("Demo_Goods"));
  EXPECT_THAT(text, Not(HasSubstr("Demo_Light")));
  click("Put it on the track");  // nothing chosen: disabled
  click("Demo_Goods##" + *goods);
  EXPECT_EQ(console.chosen_consist, *goods);
  console.chosen_path = "Demo_Main";
  // Only the leading digits count, so the train is placed with number 12.
  inputs.typed.emplace_back("number", "12a");
  click("Put it on the track");
  // A choice that cannot be loaded puts the reader's error into the log and sends no request, so
  // the count of places stays at 1.
  console.chosen_consist = "Nope";
  click("Put it on the track");
  ASSERT_EQ(client.places.size(), 1u);
  EXPECT_EQ(testing::EchoPlayClient::place_line(client.places[0]), "place Demo_Goods 12 Demo_Main 5");
  EXPECT_EQ(client.log, (std::vector<std::string>{"> Demo_Goods: 5 cars", "Nope: consist not found"}));
  EXPECT_THAT(frame(), HasSubstr("Nope: consist not found")) << "the log is shown";
}

TEST_F(ConsoleOnDemo, TheMapsSelectionChoosesATrainTheServerKnows) {
  state();
  panel = std::make_unique<TrackControlPanel>(*demo.network, formats::RoutePosition{});
  // The map and the server number trains separately. This entry says that the map's train 77 is
  // the server's train 4.
  client.ids[77] = 4;
  console.chosen_train = 3;
  // Train 76 has no such entry, so selecting it leaves the console's choice alone.
  panel->selected_train = 76;  // unknown to the server
  frame();
  EXPECT_EQ(console.chosen_train, 3u);
  panel->selected_train = 77;
  frame();
  EXPECT_EQ(console.chosen_train, 4u);
  // The map still has 77 selected here. Following the selection in every frame, and not just when
  // it changes, would undo the row chosen by hand.
  console.chosen_train = 3;  // a row chosen later wins until the map's selection changes again
  frame();
  EXPECT_EQ(console.chosen_train, 3u);
}

TEST(SceneTrackControl, OverAPlayClientTheWindowsCommandsBecomeItsRequests) {
  testing::DemoView demo;
  testing::EchoPlayClient client;
  client.ids[40] = 7;
  std::unique_ptr<SceneTrains> trains = make_scene_trains(demo.vfs, demo.folder, {}, demo.network.get());
  std::unique_ptr<SceneTrackControl> window = make_scene_track_control(*demo.network, {});
  TrackControlPanel* panel = track_control_panel_of(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->network_game());
  // From here on the panel's actions go to the client, which the commands at the end rely on.
  window->use_play_client(client, *trains);
  ASSERT_TRUE(panel->network_game());
  panel->actions.throw_junction(3, 1);
  // A signal without a given state is handed back to automatic working and is sent as "auto".
  panel->actions.set_signal(2, std::nullopt);
  // The scene's train 40 is translated to the server's 7 before it is sent, while 41 has no
  // counterpart and produces no command.
  panel->actions.remove_train(40);
  panel->actions.remove_train(41);  // unknown to the server
  EXPECT_EQ(client.commands, (std::vector<std::string>{"junction 3 1", "signal 2 auto", "remove 7"}));
}

}  // namespace
}  // namespace tarvelo::viewer

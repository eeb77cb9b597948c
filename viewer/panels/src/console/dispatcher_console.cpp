// The dispatcher's console, drawn from the play client's copy of the server's console state.
// Texts from the server and the content are always arguments, never formats.

#include "tarvelo/viewer/panels/console/dispatcher_console.h"
#include "tarvelo/core/speed_units.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/viewer/panels/console/consist_file.h"
#include "tarvelo/viewer/panels/console/console_texts.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace tarvelo::viewer {
namespace {

constexpr ImVec4 kPausedColour(0.9f, 0.4f, 0.1f, 1.0f);

// `size` is the whole buffer including the terminator and must be at least 1, since size - 1 would
// wrap around on 0.
void copy_text(char* buffer, std::size_t size, const std::string& text) {
  const std::size_t n = whole_utf8_prefix(text.c_str(), std::min(text.size(), size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void grey(const char* text) { ImGui::TextDisabled("%s", text); }

// The widgets of one frame, with the test hook's queued inputs.
struct Frame {
  QueuedInputs* inputs;

  // Queued clicks are matched by the English title, so they work in whatever language tr() shows.
  // A click queued for a disabled button is not taken here and is dropped when draw() clears the
  // inputs.
  bool button(const char* english, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    bool pressed = ImGui::Button(tr(english));
    ImGui::EndDisabled();
    if (enabled && inputs && inputs->take_click(english)) pressed = true;
    return pressed;
  }
  // A queued click must carry the complete label, including the "##" part that ImGui does not
  // show.
  bool selectable(const std::string& label, bool selected, int flags = 0) {
    bool pressed = ImGui::Selectable(label.c_str(), selected, flags);
    if (inputs && inputs->take_click(label)) pressed = true;
    return pressed;
  }
  // A section's header; a queued click on its English title opens it.
  bool header(const char* english, const char* id, bool open_at_first) {
    // This has to come before CollapsingHeader, because it applies to the next item drawn.
    if (inputs && inputs->take_click(english)) ImGui::SetNextItemOpen(true);
    // After "###" only the id counts for ImGui, so the section keeps its open state when the
    // translated title changes.
    const std::string label = std::string(tr(english)) + "###" + id;
    return ImGui::CollapsingHeader(label.c_str(), open_at_first ? ImGuiTreeNodeFlags_DefaultOpen : 0);
  }
  // An input by its id without "##"; true on Enter when `enter` asks for it.
  bool input(const char* id, const char* hint, char* buffer, std::size_t size, float width,
             bool enter = false) {
    // Queued text goes into the buffer before the widget is drawn, so the code after this call
    // already reads it in the same frame.
    if (inputs)
      if (auto typed = inputs->take_typed(id)) copy_text(buffer, size, *typed);
    const std::string label = std::string("##") + id;
    ImGui::SetNextItemWidth(width);
    bool entered = ImGui::InputTextWithHint(label.c_str(), hint, buffer, size,
                                            enter ? ImGuiInputTextFlags_EnterReturnsTrue : 0);
    if (inputs && inputs->take_enter(id)) entered = true;
    // Without `enter` the result is false even when the text was edited; such callers read the
    // buffer instead.
    return enter && entered;
  }
};

// The pointer leads into state.trains, so use it only while that state is unchanged. A train that
// has left the list gives nullptr.
const net::ConsoleTrain* train_with_id(const net::ConsoleState& state, std::uint32_t id) {
  for (const net::ConsoleTrain& t : state.trains)
    if (t.id == id) return &t;
  return nullptr;
}

// Sends a console text naming a player, unless the nick would break the text apart.
void send_with_nick(PlayClient& client, const std::string& nick, const std::string& before,
                    const std::string& after) {
  if (!sendable_nick(nick)) {
    client.queue_command("the player's name cannot be sent");
    return;
  }
  // With before "assign 7 " and the nick Anna this sends: assign 7 "Anna". The viewer:: prefix
  // turns off argument-dependent lookup, which for a std::string could also find std::quoted.
  client.send_console_command(before + viewer::quoted(nick) + after);
}

void draw_time_line(DispatcherConsole& c, Frame& f, PlayClient& client, const net::ConsoleState* state) {
  if (!state) {
    grey(tr("waiting for the server's state..."));
    return;
  }
  ImGui::TextUnformatted(trf("Time %s", console_clock_text(state->time).c_str()).c_str());
  ImGui::SameLine();
  // A click only sends a command. The button changes between Resume and Pause once state->paused
  // itself changes.
  if (state->paused) {
    ImGui::TextColored(kPausedColour, "%s", tr("paused"));
    ImGui::SameLine();
    if (f.button("Resume")) client.send_console_command("resume");
  } else if (f.button("Pause")) {
    client.send_console_command("pause");
  }
  ImGui::SameLine();
  f.input("time", tr("HH:MM"), c.time_text, sizeof c.time_text, 80);
  ImGui::SameLine();
  // The button call stands first so that it is drawn even while the field is empty; an empty field
  // then sends nothing. The typed time goes out as it stands, unchecked.
  if (f.button("Set the time") && c.time_text[0])
    client.send_console_command(std::string("time ") + c.time_text);
}

void draw_train_details(DispatcherConsole& c, Frame& f, PlayClient& client, const net::ConsoleState& state,
                        const net::ConsoleTrain& train) {
  ImGui::TextUnformatted(trf("Train %u, %u cars", train.number, train.cars).c_str());
  // chosen_player is shared with the Players table, so a pick in either place shows in both and
  // also sets who a message goes to.
  const std::string nick = console_user_nick(state, c.chosen_player);
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo("##assign_to", nick.empty() ? tr("a player...") : nick.c_str())) {
    for (const net::ConsolePlayer& p : state.players) {
      // Offers only players with flag 1 set and flag 4 clear: flags 1 and 3 are listed, 0 and 5
      // are not.
      if (!(p.flags & 1) || (p.flags & 4)) continue;
      const std::string label = core::utf16_to_utf8(p.nickname) + "##to" + std::to_string(p.id);
      if (ImGui::Selectable(label.c_str(), p.id == c.chosen_player)) c.chosen_player = p.id;
    }
    ImGui::EndCombo();
  }
  // Commands name the train by its id, not by the number shown above; the list shows both, as in
  // "12 (7)" for number 12 and id 7.
  const std::string id = std::to_string(train.id);
  ImGui::SameLine();
  if (f.button("Give to the player", !nick.empty())) send_with_nick(client, nick, "assign " + id + " ", "");
  ImGui::SameLine();
  // Driver 0 means that nobody has the train, so there is nothing to take back.
  if (f.button("Take back", train.driver != 0)) client.send_console_command("unassign " + id);
  ImGui::SameLine();
  if (f.button("Remove")) client.send_console_command("remove " + id);
  f.input("route_to", tr("signal (litera), e.g. NM1"), c.route_text, sizeof c.route_text, 200);
  ImGui::SameLine();
  // The field is passed on whole, so "NM1 NM2" for train 7 becomes "route 7 NM1 NM2".
  if (f.button("Set the route") && c.route_text[0])
    client.send_console_command("route " + id + " " + c.route_text);
  ImGui::SameLine();
  if (f.button("Cancel the route", train.route_junctions != 0))
    client.send_console_command("route " + id + " cancel");
  ImGui::PushTextWrapPos(0.0f);
  grey(
      tr("Several signal names in turn give a route through them. The junctions stay set until the "
         "train's rear has passed them."));
  ImGui::PopTextWrapPos();
}

void draw_trains(DispatcherConsole& c, Frame& f, PlayClient& client, TrainView& trains,
                 TrackControlPanel* panel, const net::ConsoleState& state) {
  const int flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInner | ImGuiTableFlags_BordersOuter |
                    ImGuiTableFlags_ScrollY;
  // ScrollY needs a fixed outer height; without the 160 the table would take the remaining height
  // of the window.
  if (ImGui::BeginTable("##trains", 5, flags, ImVec2(0, 160))) {
    for (const char* column : {"No.", "Kind", "Driver", "Speed", "Route"})
      ImGui::TableSetupColumn(tr(column));
    ImGui::TableHeadersRow();
    for (const net::ConsoleTrain& t : state.trains) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // The id after "##" keeps rows apart for ImGui when two trains carry the same number.
      const std::string label =
          std::to_string(t.number) + " (" + std::to_string(t.id) + ")##train" + std::to_string(t.id);
      if (f.selectable(label, t.id == c.chosen_train, ImGuiSelectableFlags_SpanAllColumns)) {
        c.chosen_train = t.id;
        // The choice above stands even when there is no panel or the train has no local id; only
        // the showing of it is skipped then.
        if (panel)
          if (const auto local = client.local_train_id(t.id)) panel->show_train(trains, *local);
      }
      ImGui::TableNextColumn();
      const char* kind = console_kind_label(t.kind);
      // Kinds above 3 have the label "?", which is shown as it is, without a lookup in the text
      // table.
      ImGui::TextUnformatted(t.kind <= 3 ? tr(kind) : kind);
      ImGui::TableNextColumn();
      const std::string driver = console_user_nick(state, t.driver);
      ImGui::TextUnformatted(driver.empty() ? "-" : driver.c_str());
      ImGui::TableNextColumn();
      // The `stands` flag decides, not a speed of zero. For a moving train fabs drops the sign, so
      // a negative speed is shown as a positive figure.
      if (t.stands)
        grey(tr("stands"));
      else
        ImGui::TextUnformatted(trf("%.0f km/h", core::kmh_of(double(std::fabs(t.speed)))).c_str());
      ImGui::TableNextColumn();
      if (t.route_junctions)
        ImGui::TextUnformatted(trf("%u junctions", t.route_junctions).c_str());
      else
        grey("-");
    }
    ImGui::EndTable();
  }
  // The id is looked up again each frame, so the details give way to the hint as soon as the
  // chosen train is gone from the state.
  if (const net::ConsoleTrain* chosen = train_with_id(state, c.chosen_train))
    draw_train_details(c, f, client, state, *chosen);
  else
    grey(tr("Pick a train in the list: the map shows it."));
}

// The consist is loaded on each click rather than when it is picked. A failure is reported as
// "name: reason" through queue_command and nothing is placed.
void put_on_track(DispatcherConsole& c, PlayClient& client, const core::Vfs& vfs) {
  std::string error;
  std::optional<net::ConsolePlace> request = load_consist_file(vfs, c.chosen_consist, &error);
  if (!request) {
    client.queue_command(consist_display_name(c.chosen_consist) + ": " + error);
    return;
  }
  // load_consist_file leaves these two fields open. An empty number field gives 0.
  request->path = net::utf8_to_utf16(c.chosen_path);
  request->number = leading_number(c.number_text);
  client.place_train(*request);
}

void draw_new_train(DispatcherConsole& c, Frame& f, PlayClient& client, TrainView& trains,
                    const core::Vfs& vfs) {
  f.input("consist_filter", tr("filter the consists"), c.consist_filter, sizeof c.consist_filter, -FLT_MIN);
  if (ImGui::BeginListBox("##consists", ImVec2(-FLT_MIN, 130))) {
    for (const std::string& entry : trains.consist_list()) {
      const std::string name = consist_display_name(entry);
      if (!consist_filter_passes(c.consist_filter, name)) continue;
      // The filter looks at the short name, but the full list entry is what gets stored and what
      // keeps the row's id unique, so two entries that share a short name stay separate choices.
      // Filtering a chosen row out of sight does not undo the choice.
      if (f.selectable(name + "##" + entry, entry == c.chosen_consist)) c.chosen_consist = entry;
    }
    ImGui::EndListBox();
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  const char* preview =
      c.chosen_path.empty() ? tr("the path whose start it stands at...") : c.chosen_path.c_str();
  if (ImGui::BeginCombo("##path", preview)) {
    for (const formats::TrackPath& path : trains.route_paths())
      if (ImGui::Selectable(path.name.c_str(), path.name == c.chosen_path)) c.chosen_path = path.name;
    ImGui::EndCombo();
  }
  f.input("number", tr("number"), c.number_text, sizeof c.number_text, 100);
  ImGui::SameLine();
  // put_on_track relies on both choices being made; this condition is what ensures it.
  if (f.button("Put it on the track", !c.chosen_consist.empty() && !c.chosen_path.empty()))
    put_on_track(c, client, vfs);
  grey(tr("It stands with its rear at the path's start; then give it to a player."));
}

void draw_players(DispatcherConsole& c, Frame& f, PlayClient& client, const net::ConsoleState& state) {
  const int flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders;
  if (ImGui::BeginTable("##users", 3, flags)) {
    for (const char* column : {"Nick", "Status", "Trains"}) ImGui::TableSetupColumn(tr(column));
    ImGui::TableHeadersRow();
    for (const net::ConsolePlayer& p : state.players) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      const std::string label = core::utf16_to_utf8(p.nickname) + "##user" + std::to_string(p.id);
      if (f.selectable(label, p.id == c.chosen_player, ImGuiSelectableFlags_SpanAllColumns))
        c.chosen_player = p.id;
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(tr(console_status_label(p.flags)));
      ImGui::TableNextColumn();
      std::string numbers;
      // The player's list holds train ids, which are turned into numbers here. Ids 7 and 9 with
      // numbers 12 and 30 show as "12, 30", and an id without a train in the state is passed over.
      for (const std::uint32_t id : p.trains)
        if (const net::ConsoleTrain* t = train_with_id(state, id))
          numbers += (numbers.empty() ? "" : ", ") + std::to_string(t->number);
      ImGui::TextUnformatted(numbers.empty() ? "-" : numbers.c_str());
    }
    ImGui::EndTable();
  }
  // With no player chosen, or one no longer in the list, the nick is empty, and both the hint and
  // the Send button then mean everyone.
  const std::string nick = console_user_nick(state, c.chosen_player);
  const std::string hint =
      nick.empty() ? std::string(tr("a message to everyone")) : trf("a message to %s", nick.c_str());
  f.input("message", hint.c_str(), c.message_text, sizeof c.message_text, -FLT_MIN);
  if (f.button("Send") && c.message_text[0]) {
    const std::string text = c.message_text;
    // For the text "hello" this sends either: say * hello, or: say "Anna" hello.
    if (nick.empty())
      client.send_console_command("say * " + text);
    else
      send_with_nick(client, nick, "say ", " " + text);
    c.message_text[0] = '\0';
  }
  ImGui::SameLine();
  // Going back to everyone means clearing the shared choice, so the player picked in the train
  // details is cleared too.
  if (f.button("To everyone")) c.chosen_player = 0;
  ImGui::SameLine();
  if (f.button("Drop the player", !nick.empty())) send_with_nick(client, nick, "kick ", "");
  ImGui::SameLine();
  if (state.admitting) {
    if (f.button("Take no new players")) client.send_console_command("admit off");
  } else if (f.button("Take new players")) {
    client.send_console_command("admit on");
  }
}

void draw_log(DispatcherConsole& c, Frame& f, PlayClient& client) {
  const std::vector<std::string>& log = client.console_log();
  if (ImGui::BeginChild("##log", ImVec2(-FLT_MIN, 140), ImGuiChildFlags_Borders)) {
    for (const std::string& line : log) ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    // Scrolls down only when the number of lines has changed; doing so each frame would keep the
    // user from reading back.
    if (log.size() != c.log_lines_seen) {
      ImGui::SetScrollHereY(1.0f);
      c.log_lines_seen = log.size();
    }
  }
  ImGui::EndChild();
  if (f.input("command", tr("a server command (help)"), c.command_text, sizeof c.command_text, -FLT_MIN,
              true) &&
      c.command_text[0]) {
    // The copy must be made before the buffer is cleared, as the command is sent from it
    // afterwards.
    const std::string text = c.command_text;
    c.command_text[0] = '\0';
    client.send_console_command(text);
    // -1 means the widget just drawn. Enter takes the focus away from the field, and this gives it
    // back so that the next command can be typed at once.
    ImGui::SetKeyboardFocusHere(-1);
  }
}

}  // namespace

void DispatcherConsole::draw(PlayClient& client, TrainView& trains, TrackControlPanel* panel,
                             const core::Vfs& vfs) {
  Frame f{inputs};
  ImGui::SetNextWindowSize(ImVec2(520, 640), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(tr("Dispatcher's console###console_panel"))) {
    // Only a change of the map's selection moves the choice. Comparing with the chosen train
    // instead would override each click in the list with the older map selection.
    if (panel && panel->selected_train != map_selection_seen) {
      map_selection_seen = panel->selected_train;
      // An id of 0 means no counterpart on the server's side, and the earlier choice then stays.
      if (const std::uint32_t id = client.net_id(map_selection_seen)) chosen_train = id;
    }
    const std::optional<net::ConsoleState>& state = client.console_state();
    const net::ConsoleState* s = state ? &*state : nullptr;
    draw_time_line(*this, f, client, s);
    // The header call comes before the test of `s`, so the section titles are drawn while the
    // state is still awaited. New train and the log do not need the state.
    if (f.header("Trains", "console_trains", true) && s) draw_trains(*this, f, client, trains, panel, *s);
    if (f.header("New train", "console_new_train", false)) draw_new_train(*this, f, client, trains, vfs);
    if (f.header("Players", "console_players", true) && s) draw_players(*this, f, client, *s);
    if (f.header("Log and commands", "console_log", true)) draw_log(*this, f, client);
  }
  // ImGui wants End() after each Begin(), even when Begin() returned false for a collapsed window,
  // so it stays outside the block.
  ImGui::End();
  // Inputs no widget took are dropped, so they cannot fire in a later frame when their widget
  // happens to appear.
  if (inputs) *inputs = {};
}

}  // namespace tarvelo::viewer

// The network tab: the server and the nick to join with, the servers joined before, and the
// section for a server of the player's own.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// Draws the network tab as two bordered panels side by side: joining a server on the left, the
// form for a server of one's own on the right. The widgets edit the launcher's shared state in
// place, so there is no separate apply step, and what is typed is there for the next frame. A
// click in the list of earlier servers goes through choose_server, which hands the address to the
// launcher. Hints and warnings are worked out anew in each frame from that same state.
constexpr ImGuiChildFlags panel_flags = ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding;

void draw_own_server(Launcher::State& s, float width) {
  const float label_width = std::clamp(width * 0.4f, 150.0f, 210.0f);
  ImGui::SeparatorText(tr("Own server"));
  note_text(
      tr("Start tarvelo-server from the game's folder (tarvelo-server --help lists its options), then join "
         "it on the left at its address and port. This form does not start it."));
  ImGui::Spacing();
  // Everything down to EndDisabled is greyed and takes no input, so the port and the players are
  // only shown here and the button's result is not needed.
  ImGui::BeginDisabled();
  if (begin_form_table("##host_form", label_width)) {
    form_row("Port");
    ImGui::InputInt("##host_port", &s.own_server_port, 0, 0);
    form_row("Players");
    const char* players[] = {tr("RTS and Tarvelo"), tr("Tarvelo only")};
    // The combo works on a clamped copy, and the state is written only on a pick: merely drawing
    // the form never changes the stored value.
    int choice = std::clamp(s.own_server_players, 0, 1);
    if (ImGui::Combo("##host_players", &choice, players, 2)) s.own_server_players = choice;
    ImGui::EndTable();
  }
  note_text(s.own_server_players == 1
                ? tr("Tarvelo only: its own protocol, and the server's simulation settings.")
                : tr("RTS and Tarvelo: RTS players join too; the simulation follows RTS for everyone."));
  ImGui::Spacing();
  ImGui::Button(tr("Start the server"), ImVec2(-FLT_MIN, 0));
  ImGui::EndDisabled();
}

void draw_join(Launcher& launcher, float width);

}  // namespace

// Counts the characters of UTF-8 text, not its bytes. Continuation bytes are 0x80 to 0xBF, as
// signed char -128 to -65, and are skipped; ASCII and lead bytes are -64 or above and count once.
// Three Cyrillic letters take six bytes and give 3. The cast is needed because plain char is
// unsigned on some platforms, where each byte would pass the test.
std::size_t nick_characters(std::string_view nick) {
  return static_cast<std::size_t>(
      std::count_if(nick.begin(), nick.end(), [](char c) { return static_cast<signed char>(c) >= -64; }));
}

// An index past the end is ignored, so a caller need not check it against the list first.
void choose_server(Launcher& launcher, std::size_t index) {
  const Launcher::State& s = launcher.state();
  if (index < s.servers.size()) launcher.set_address(s.servers[index]);
}

namespace {

void draw_join(Launcher& launcher, float width) {
  Launcher::State& s = launcher.state();
  ImGui::SeparatorText(tr("Join a server"));
  if (begin_form_table("##join_form", std::clamp(width * 0.3f, 170.0f, 240.0f))) {
    form_row("Server address");
    ImGui::InputTextWithHint("##address", "127.0.0.1:800", s.address_edit.data(), s.address_edit.size());
    form_row("Nick");
    ImGui::InputText("##nick", s.nick_edit.data(), s.nick_edit.size());
    // Role 1 is the dispatcher's console, which sits in no train, so it gets no choice of where to
    // start.
    if (s.role != 1) {
      form_row("Start at");
      const char* spawns[] = {tr("In the cab"), tr("Above the train")};
      int spawn = std::clamp(s.net_spawn, 0, 1);
      if (ImGui::Combo("##net_spawn", &spawn, spawns, 2)) s.net_spawn = spawn;
    }
    ImGui::EndTable();
  }
  if (s.role == 1)
    note_text(tr(
        "The dispatcher's console of an Tarvelo server: the route's map and the console's window (trains, "
        "players, routes, signals, time). The server lets in a console from its own computer with any nick, "
        "from elsewhere the nicks given to it with --dispatcher."));
  else if (s.net_spawn == 1)
    note_text(tr("When the dispatcher assigns your train, the camera follows it from above."));
  else
    note_text(tr("When the dispatcher assigns your train, you sit at its desk."));
  note_text(tr(
      "The port is 800 when none is given. The nick is how the other players and the dispatcher see you."));
  // Port 800 is the players' default, and below 1024 only root may open it here.
  note_text(
      tr("A tarvelo-server started by a normal user cannot open port 800: start it with --port 8000 "
         "and join 127.0.0.1:8000."));
  // The limit is checked in characters: 15 Cyrillic letters pass although they take 30 bytes. The
  // result is only a warning here; the typed nick is not cut.
  const std::size_t characters = nick_characters(launcher.nick_text());
  if (characters == 0)
    warning_text(tr("Give a nick: 1 to 15 characters."));
  else if (characters > 15)
    warning_text(viewer::trf("The nick has %zu characters: RTS takes 15 at most.", characters).c_str());
  if (!s.vfs) warning_text(tr("Give the RTS folder in Settings: the server's route is opened from it."));

  ImGui::Spacing();
  ImGui::SeparatorText(tr("Servers joined before"));
  if (s.servers.empty()) {
    ImGui::TextDisabled("%s", tr("none yet"));
  } else {
    // The list grows with its servers up to eight rows and scrolls beyond that: 3 servers give 3
    // rows, 12 give 8.
    const float rows = static_cast<float>(std::min<std::size_t>(s.servers.size(), 8));
    const float list_height =
        2 * ImGui::GetStyle().FramePadding.y + ImGui::GetTextLineHeightWithSpacing() * rows;
    if (ImGui::BeginListBox("##servers", ImVec2(-FLT_MIN, list_height))) {
      // Taken once before the loop, so the highlight stays on one address for the whole frame even
      // when a click chooses another.
      const std::string address = launcher.address_text();
      for (std::size_t i = 0; i < s.servers.size(); ++i) {
        // The index makes each row's ID, so two equal addresses in the list would still be
        // separate items.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(s.servers[i].c_str(), s.servers[i] == address)) choose_server(launcher, i);
        ImGui::PopID();
      }
      ImGui::EndListBox();
    }
  }
  ImGui::Spacing();
  ImGui::SeparatorText(tr("In the game"));
  note_text(
      tr("The server gives the route, the season, the weather and the time. Your train is assigned by the "
         "dispatcher on the console; until then the game waits, and this menu says so."));
  note_text(tr("An RTS server takes Tarvelo and RTS players together."));
}

}  // namespace

void draw_network_tab(Launcher& launcher, float height) {
  Launcher::State& s = launcher.state();
  // The right panel takes 36% of the window within limits: 460.8 at a width of 1280, but 540 at
  // 1920, where 36% would be 691.2. The join panel gets the rest less the spacing between the two.
  const float right_width = std::clamp(ImGui::GetIO().DisplaySize.x * 0.36f, 430.0f, 540.0f);
  const float join_width = ImGui::GetContentRegionAvail().x - right_width - ImGui::GetStyle().ItemSpacing.x;
  if (ImGui::BeginChild("##join", ImVec2(join_width, height), panel_flags)) draw_join(launcher, join_width);
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##host", ImVec2(right_width, height), panel_flags)) draw_own_server(s, right_width);
  ImGui::EndChild();
}

}  // namespace tarvelo::game

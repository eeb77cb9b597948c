// The activity's five windows: the front message, the hint, the notice, the report menu and the
// journal. The activity's own texts are drawn as text, never as a format.

#include <imgui.h>

#include <algorithm>
#include <string>

#include "activity_runtime_state.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

// Draws the state of the activity each frame with Dear ImGui and feeds the player's answers back.
// Buttons do not fire events themselves: they go through close_message and select_menu_item, which
// queue the answer for the next update. Hint and notice are overlays without input, shown while
// their timers run, whereas menu and journal depend on open flags that their windows can also
// clear.
constexpr ImGuiWindowFlags overlay_flags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// Ids not listed here are labelled OK, yet the id itself is what gets reported when the button is
// pressed.
const char* button_label(const std::string& id) {
  if (id == "ID_CANCEL") return tr("Cancel");
  if (id == "ID_YES") return tr("Yes");
  if (id == "ID_NO") return tr("No");
  return tr("OK");
}

void disabled_text(const char* text) { ImGui::TextDisabled("%s", text); }

}  // namespace

void ActivityRuntime::draw_windows() {
  Impl& s = *impl_;
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float W = io.DisplaySize.x, H = io.DisplaySize.y;
  // Half the display width within limits: 1000 pixels give 500, 1920 give 760 and 600 give 360.
  const float w = std::clamp(W * 0.5f, 360.0f, 760.0f);
  const formats::Activity& activity = *s.activity;

  if (!s.messages.empty()) {
    const ActivityMessage m = s.messages.front();
    ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.4f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(w, H * 0.8f));
    // ImGui takes the window's identity from the part after "###", so it stays the same window
    // when the title changes from message to message.
    const std::string title = (m.title.empty() ? activity.name : m.title) + "###activity_message";
    std::string chosen;
    if (ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w - 2 * style.WindowPadding.x);
      ImGui::TextUnformatted(m.text.c_str());
      ImGui::PopTextWrapPos();
      ImGui::Spacing();
      if (m.modal) disabled_text(tr("(the game waits until the message is closed)"));
      for (std::size_t i = 0; i < m.buttons.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        // The raw id after "##" is not shown but keeps the buttons apart, even where two of them
        // bear the same label.
        const std::string label = std::string(button_label(m.buttons[i])) + "##" + m.buttons[i];
        if (ImGui::Button(label.c_str(), ImVec2(120, 0))) chosen = m.buttons[i];
      }
      // Enter counts as the first button, and only while this window has the focus. Key repeat is
      // off, so holding the key does not close a whole queue of messages.
      if (chosen.empty() && ImGui::IsWindowFocused() && ImGui::IsKeyPressed(ImGuiKey_Enter, false))
        chosen = m.buttons.front();
    }
    // ImGui wants End after each Begin, also when Begin returns false, so it stands outside the
    // condition.
    ImGui::End();
    // Closing waits until the window is finished, as it changes the message list. One message at
    // most is closed per frame here.
    if (!chosen.empty()) close_message(chosen);
  }

  if (s.hint_time > 0 && !s.hint_text.empty()) {
    ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.12f), ImGuiCond_Always, ImVec2(0.5f, 0));
    // The background fades in the last second: with 12 seconds left the alpha is 0.75, with 0.4
    // left it is 0.3.
    ImGui::SetNextWindowBgAlpha(std::min(1.0f, s.hint_time) * 0.75f);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(w, H * 0.5f));
    if (ImGui::Begin("###activity_hint", nullptr, overlay_flags)) {
      ImGui::PushTextWrapPos(w - 2 * style.WindowPadding.x);
      ImGui::TextUnformatted(s.hint_text.c_str());
      ImGui::PopTextWrapPos();
    }
    ImGui::End();
  }

  const formats::ActivityMenu* menu = activity.find_menu_item(s.main_menu);
  const bool notice = s.notice_time > 0 && !s.notice_text.empty();
  // One window serves two texts. A running notice comes first; once its time is over, the reminder
  // of the report key stands there as long as a menu is set and not open.
  if (notice || (menu && !s.menu_open)) {
    ImGui::SetNextWindowPos(ImVec2(W - 10, H * 0.2f), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.75f);
    if (ImGui::Begin("###activity_notice", nullptr, overlay_flags)) {
      if (notice) ImGui::TextUnformatted(s.notice_text.c_str());
      if (menu && !s.menu_open && s.notice_time <= 0)
        ImGui::TextUnformatted(trf("Report: F8 (%s)", menu->name.c_str()).c_str());
    }
    ImGui::End();
  }

  if (s.menu_open) {
    // The position is set only when the window appears, so the player can move it while it is
    // open.
    ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.55f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const std::string title = std::string(menu ? menu->name.c_str() : tr("Scenario")) + "###activity_menu";
    // Passing the flag gives the window a close button that clears menu_open.
    if (ImGui::Begin(title.c_str(), &s.menu_open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
      if (menu) {
        const ImVec2 size(std::max(280.0f, w * 0.6f), 0);
        for (const formats::ActivityMenuItem& item : menu->items) {
          if (!item.visible) continue;
          const std::string label = item.label + "##" + std::to_string(item.id);
          // Disabled items stay visible but cannot be pressed, unlike invisible ones, which are
          // skipped above.
          ImGui::BeginDisabled(!item.enabled);
          // This clears menu_open in the middle of the window, which is still completed this frame
          // and gone in the next.
          if (ImGui::Button(label.c_str(), size)) select_menu_item(menu->id, item.id);
          ImGui::EndDisabled();
        }
      } else {
        disabled_text(tr("Nothing to report now."));
      }
      disabled_text(tr("F8 closes this menu."));
    }
    ImGui::End();
  }

  if (s.journal_open) {
    // Position and size are only first values. This window has no NoSavedSettings flag, so ImGui
    // can keep where the player put it.
    ImGui::SetNextWindowPos(ImVec2(W - 10, 60), ImGuiCond_FirstUseEver, ImVec2(1, 0));
    ImGui::SetNextWindowSize(ImVec2(w, H * 0.5f), ImGuiCond_FirstUseEver);
    const std::string title = std::string(tr("Scenario")) + "###activity_journal";
    if (ImGui::Begin(title.c_str(), &s.journal_open, ImGuiWindowFlags_NoCollapse)) {
      ImGui::TextUnformatted(activity.name.c_str());
      if (!activity.starts_in.empty() || !activity.ends_in.empty())
        ImGui::TextUnformatted(
            trf("From %s to %s", activity.starts_in.c_str(), activity.ends_in.c_str()).c_str());
      ImGui::TextUnformatted(trf("Starts at %s, lasts %s", clock_text(activity.start_time).c_str(),
                                 clock_text(activity.duration).c_str())
                                 .c_str());
      if (s.outcome == 1) ImGui::TextUnformatted(tr("The scenario is completed."));
      if (s.outcome == 2) ImGui::TextUnformatted(tr("The scenario has failed."));
      // Position 0 wraps at the window's edge, so long texts follow when the player resizes it.
      ImGui::PushTextWrapPos(0);
      if (!activity.description.empty()) disabled_text(activity.description.c_str());
      ImGui::Separator();
      if (s.journal.empty()) disabled_text(tr("No messages yet."));
      // Entries run from oldest to newest. The title shares the line with the time and the text
      // goes below; a hint has no title, so its text moves up beside the time.
      for (const ActivityJournalEntry& entry : s.journal) {
        disabled_text(clock_text(entry.time).c_str());
        ImGui::SameLine();
        if (!entry.title.empty()) ImGui::TextUnformatted(entry.title.c_str());
        ImGui::TextUnformatted(entry.text.c_str());
        ImGui::Spacing();
      }
      ImGui::PopTextWrapPos();
      ImGui::Separator();
      disabled_text(tr("F11 closes this window."));
    }
    ImGui::End();
  }
}

}  // namespace tarvelo::viewer

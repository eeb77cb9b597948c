// The tape window per frame: tracking, reading every half second, the controls, the summary,
// the legend, the chart and the line information.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/viewer/panels/tape/tape_texts.h"
#include "tarvelo/viewer/panels/tape/tape_window.h"
#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"
#include "tarvelo/viewer/shell/panels/flow_layout.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

namespace tarvelo::viewer {

namespace fs = std::filesystem;

namespace {

// Paths compared element by element, so that "a//b" and "a/b" are the same tape.
bool same_path(const fs::path& a, const fs::path& b) { return a.compare(b) == 0; }

std::string summary_line(const TapeWindow& w) {
  // Only formats totals already kept on the window: the path is divided by 1000 for kilometres,
  // and the speeds pass through kmh_of.
  std::string line =
      trf("path %.2f km, time %s, top speed %.0f km/h, stops: %zu", w.total_path / 1000,
          duration_text(w.duration).c_str(), core::kmh_of(double(w.top_speed)), w.stops.size());
  line += ", ";
  if (w.overspeeds.empty())
    line += tr("above the limit: none");
  else
    line += trf("above the limit: %zu times, by %.1f km/h at most", w.overspeeds.size(),
                core::kmh_of(double(w.max_excess)));
  // Lines the reader could not parse are mentioned only when there are some, so a good tape keeps
  // a short summary.
  if (w.reader && w.reader->unreadable() > 0) {
    line += ", ";
    line += trf("lines not read: %zu", static_cast<std::size_t>(w.reader->unreadable()));
  }
  return line;
}

void legend() {
  const struct {
    const char* text;
    ImVec4 colour;
  } items[] = {{"speed", {0.22f, 0.14f, 0.51f, 1}},
               {"limit", {0.80f, 0.14f, 0.14f, 1}},
               {"above the limit", {0.95f, 0, 0, 1}},
               {"brake pipe", {0.10f, 0.33f, 0.69f, 1}},
               {"brake cylinder", {0.67f, 0.29f, 0.08f, 1}},
               {"independent brake cylinder (also a DLL's EP brake)", {0.89f, 0.55f, 0.15f, 1}},
               {"equalising reservoir", {0.45f, 0.45f, 0.45f, 1}}};
  bool first = true;
  for (const auto& item : items) {
    // The first entry starts the row; each later one stays on it only when the measured width of
    // its translated text fits.
    if (!first) same_line_if_fits(ImGui::CalcTextSize(tr(item.text)).x);
    first = false;
    ImGui::TextColored(item.colour, "%s", tr(item.text));
  }
  flowing_text(tr("wheel: scale; drag: scroll; double click: the whole tape; below: the line under "
                  "the cursor (else the last)"),
               ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
}

}  // namespace

std::string tape_label(const TapeWindow& w, const TapeEntry& e) {
  std::string text = e.display;
  if (e.rts) text += " (RTS)";  // the installation's name, as it is
  // The empty test comes first, so with no tape rolling an entry can never be marked.
  if (!w.rolling.empty() && same_path(e.path, w.rolling)) text += tr(" (rolling)");
  return text;
}

void TapeWindow::draw(const fs::path& rolling_path, const fs::path& root_path) {
  // was_rolling must be worked out before rolling is overwritten, since it compares the open tape
  // with the old value. The window moves to the new tape if nothing is open or if it was showing
  // the old rolling one; a different tape chosen by hand stays open.
  if (!same_path(rolling_path, rolling)) {
    const bool was_rolling = reader && !rolling.empty() && same_path(reader->path(), rolling);
    const bool switch_to = !tape_open || was_rolling;
    rolling = rolling_path;
    listed = false;
    if (!rolling.empty() && switch_to) open_tape(rolling);
  }
  if (!same_path(root_path, root)) {
    root = root_path;
    listed = false;
  }
  // The changes above are tracked even while the window is closed; listing and the half-second
  // reading are not done until it is open.
  if (!open) return;

  if (!listed) list_tapes(*this, root);
  // With nothing open yet the rolling tape is preferred, then the first one listed.
  if (!tape_open && !rolling.empty())
    open_tape(rolling);
  else if (!tape_open && !tapes.empty())
    open_tape(tapes.front().path);
  const double now = ImGui::GetTime();
  // GetTime counts seconds, so the tape is read at most twice a second however high the frame rate
  // is.
  if (tape_open && now - last_read >= 0.5) {
    last_read = now;
    read_tape(*this);
  }

  ImGui::SetNextWindowSize(ImVec2(1150, 640), ImGuiCond_FirstUseEver);
  // The part after ### alone makes the window's ID, so its place and size survive a change of the
  // translated title.
  const bool shown = ImGui::Begin((std::string(tr("Speed recorder tape (Ctrl+F9)")) + "###tape_view").c_str(),
                                  &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  if (shown) {
    std::string preview = tr("(none)");
    const TapeEntry* current = nullptr;
    if (reader) {
      // The plain file name serves for an open tape that is not in the list; the full label
      // replaces it when an entry matches.
      preview = tape_display_name(wide_to_utf8(reader->path().filename()));
      for (const TapeEntry& e : tapes)
        if (same_path(e.path, reader->path())) current = &e;
    }
    const auto label = [&](const TapeEntry& e) { return tape_label(*this, e); };
    if (current) preview = label(*current);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 26);
    if (ImGui::BeginCombo(tr("Tape"), preview.c_str())) {
      // The choice is acted on after EndCombo, so nothing open_tape does to this window can
      // disturb the loop over tapes.
      std::optional<fs::path> chosen;
      for (std::size_t i = 0; i < tapes.size(); ++i) {
        // The index as ID keeps two entries with the same label apart.
        ImGui::PushID(static_cast<int>(i));
        const bool selected = reader && same_path(tapes[i].path, reader->path());
        if (ImGui::Selectable(label(tapes[i]).c_str(), selected)) chosen = tapes[i].path;
        ImGui::PopID();
      }
      ImGui::EndCombo();
      if (chosen) open_tape(*chosen);
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Refresh the list"))) list_tapes(*this, root);
    ImGui::SameLine();
    // RadioButton also reports a click on the button already set; the second test ignores it, so
    // the view is not refitted for nothing.
    if (ImGui::RadioButton(tr("by the path"), !by_time) && by_time) {
      by_time = false;
      refit = !follow;
    }
    ImGui::SameLine();
    if (ImGui::RadioButton(tr("by the time"), by_time) && !by_time) {
      by_time = true;
      refit = !follow;
    }
    ImGui::SameLine();
    ImGui::Checkbox(tr("follow the end"), &follow);
    ImGui::SameLine();
    if (ImGui::Button(tr("Whole tape"))) {
      follow = false;
      refit = true;
    }

    if (!tape_open || !reader) {
      ImGui::TextWrapped("%s",
                         trf("No tapes yet: %s starts one on the locomotive driven; the files are in %s.",
                             key_label_ctrl_num5(), wide_to_utf8(own_tapes()).c_str())
                             .c_str());
    } else if (!reader->opened()) {
      ImGui::TextWrapped("%s",
                         trf("The file cannot be read: %s", wide_to_utf8(reader->path()).c_str()).c_str());
    } else {
      ImGui::TextUnformatted(summary_line(*this).c_str());
      legend();
      draw_paper();
      if (const std::size_t n = line_count(); n > 0) draw_line_info(hovered < n ? hovered : n - 1);
    }
  }
  // ImGui wants End after every Begin, even one that returned false, so this stays outside the
  // test.
  ImGui::End();
}

}  // namespace tarvelo::viewer

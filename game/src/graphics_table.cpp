/*
 * Lays out the graphics settings as a four-column table: label, control, CPU load, GPU load.
 * begin_graphics_table() sets up the columns, then graphics_row() fills in a row's label and
 * ratings and leaves the cursor in the control's cell for the caller's widget. Texts and colours
 * of the ratings come from one table indexed by Load.
 */
#include "tarvelo/game/graphics_table.h"

#include <cfloat>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

struct Rating {
  const char* text;
  ImVec4 colour;
};
// The order must follow the values of Load, which index it directly. The first entry also lends
// its colour to values out of range.
constexpr Rating ratings[] = {
    {"-", {0.55f, 0.58f, 0.64f, 1.0f}},           {"no effect", {0.55f, 0.58f, 0.64f, 1.0f}},
    {"almost none", {0.45f, 0.8f, 0.5f, 1.0f}},   {"medium", {0.92f, 0.84f, 0.36f, 1.0f}},
    {"above medium", {1.0f, 0.64f, 0.28f, 1.0f}}, {"high", {1.0f, 0.4f, 0.32f, 1.0f}},
    {"very high", {0.9f, 0.4f, 0.95f, 1.0f}},
};

// Seven entries make 0 to 6 known; the unsigned cast turns a negative value into a huge one, so
// one comparison covers both ends.
bool known(Load load) { return static_cast<unsigned>(load) < std::size(ratings); }

void rating(Load load) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(load_colour(load), "%s", viewer::tr(load_text(load)));
}

}  // namespace

const char* load_text(Load load) { return known(load) ? ratings[static_cast<int>(load)].text : ""; }

ImVec4 load_colour(Load load) {
  return known(load) ? ratings[static_cast<int>(load)].colour : ratings[0].colour;
}

bool begin_graphics_table(const char* id, float label_width) {
  // After false the caller must not call EndTable, as ImGui requires.
  if (!ImGui::BeginTable(id, 4, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) return false;
  ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, label_width);
  ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("CPU", ImGuiTableColumnFlags_WidthFixed, 128.0f);
  ImGui::TableSetupColumn("GPU", ImGuiTableColumnFlags_WidthFixed, 128.0f);
  ImGui::TableHeadersRow();
  return true;
}

void graphics_row(const char* label, Load cpu, Load gpu) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::AlignTextToFramePadding();
  ImGui::TextWrapped("%s", viewer::tr(label));
  ImGui::TableSetColumnIndex(2);
  rating(cpu);
  ImGui::TableSetColumnIndex(3);
  rating(gpu);
  // Column 1 is selected last, out of order, so that the widget the caller draws next lands there
  // and fills its width.
  ImGui::TableSetColumnIndex(1);
  ImGui::SetNextItemWidth(-FLT_MIN);
}

}  // namespace tarvelo::game

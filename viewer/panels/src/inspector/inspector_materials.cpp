// The materials section: the chosen shape's materials by texture, shader and light, the box that
// lights a FullBright one as ordinary, and the mod the edits are saved to.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

#include <set>

namespace tarvelo::viewer {

// Runs inside the properties window, after its table is closed. The rows are collected anew at
// every drawing, so a ticked box shows the light the row has now and keeps no state of its own.
void Inspector::draw_materials(const Context& context, const core::VirtualPath& shape) {
  if (!ImGui::CollapsingHeader(tr("Materials"), ImGuiTreeNodeFlags_DefaultOpen)) return;
  const renderer::RenderModel* model = loaded_model(context, shape);
  if (!model) {
    ImGui::TextDisabled("%s", tr("The shape is not loaded."));
    return;
  }
  load_edits(context, shape);
  ImGui::TextWrapped("%s", tr("FullBright materials ignore the sun and the lamps; ticked, one is lit as an "
                              "ordinary material (only this shape, kept in a mod)."));
  const std::vector<MaterialRow> rows = material_rows(context, shape);
  const auto& primitives = model->primitives();
  // Primitives can share a texture; the set counts each name once, and primitives without an image
  // are left out.
  std::set<std::string> textures;
  for (const auto& p : primitives)
    if (!p.image.empty()) textures.insert(p.image);
  ImGui::TextUnformatted(
      trf("%zu textures, %zu parts (primitives)", textures.size(), primitives.size()).c_str());

  constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable |
                                    ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
  // A table that scrolls vertically would otherwise take the rest of the window and push the mod
  // controls out of it. Three rows at a line height of 20 ask for 4.5 * 20 = 90 pixels; long lists
  // stop at 280 and scroll.
  const float height =
      std::min(280.0f, (static_cast<float>(rows.size()) + 1.5f) * ImGui::GetTextLineHeightWithSpacing());
  if (ImGui::BeginTable("##inspector_materials", 5, flags, ImVec2(0.0f, height))) {
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(tr("Parts"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
    ImGui::TableSetupColumn(tr("Texture"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Shader"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Light"), ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableSetupColumn(tr("Lit as ordinary"), ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableHeadersRow();
    for (const MaterialRow& row : rows) {
      // One row stands for several primitives; the texture, shader and previous light shown are
      // those of the primitive at row.first.
      const auto& first = primitives[row.first];
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      // A lone primitive is shown by its index, a group as its count with the first and last
      // index, such as "3 (4..9)". The indices between need not all belong to the row.
      if (row.indices.size() == 1)
        ImGui::Text("%u", row.indices.front());
      else
        ImGui::Text("%zu (%u..%u)", row.indices.size(), row.indices.front(), row.indices.back());
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(first.image.empty() ? "-" : first.image.c_str());
      ImGui::TableSetColumnIndex(2);
      ImGui::TextUnformatted(first.shader.c_str());
      ImGui::TableSetColumnIndex(3);
      std::string light = light_material_label(row.light);
      // A changed light shows the previous one in brackets: -5 over -8 reads "normal
      // (FullBright)".
      if (row.light != first.previous_light_material)
        light += " (" + light_material_label(first.previous_light_material) + ")";
      ImGui::TextUnformatted(light.c_str());
      ImGui::TableSetColumnIndex(4);
      if (row_editable(*model, row)) {
        // -5 is the light labelled "normal", so the box is ticked exactly when the row is lit that
        // way now.
        bool lit = row.light == -5;
        // Text after ## is not displayed but still forms the ImGui id, which tells the boxes of
        // the rows apart.
        const std::string id = "##lit" + std::to_string(first.state);
        if (ImGui::Checkbox(id.c_str(), &lit)) set_row_lit(context, shape, row, lit);
      } else {
        ImGui::TextDisabled("-");
      }
    }
    ImGui::EndTable();
  }

  ImGui::TextUnformatted(tr("Mod (MODS_TARVELO):"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  // The buffer holds the text as typed; save_mod trims and checks it only when the button is
  // pressed.
  ImGui::InputText("##inspector_mod", mod_name.data(), mod_name.size());
  // save_mod clears not_saved between this call and EndDisabled, so EndDisabled must not depend on
  // the flag, or the pair would be unbalanced.
  ImGui::BeginDisabled(!not_saved);
  if (ImGui::Button(tr("Save to the mod"))) save_mod(context, shape);
  ImGui::SameLine();
  if (ImGui::Button(tr("Undo the changes"))) undo(context, shape);
  ImGui::EndDisabled();
  if (not_saved) {
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", tr("not saved"));
  }
  if (!message.empty()) ImGui::TextWrapped("%s", message.c_str());
}

}  // namespace tarvelo::viewer

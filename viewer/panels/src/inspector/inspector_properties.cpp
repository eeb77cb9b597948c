// The inspector's properties window: what the chosen object is, where its shape comes from, its
// loaded model's box and levels, then its materials.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/texture_resolution.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <cmath>

namespace tarvelo::viewer {
namespace {

// Adds one row and so must be called between BeginTable and EndTable of a table with two columns.
// The value is printed unformatted, so a % in a file name stays as it is; wrap position 0 breaks
// long paths at the column's edge.
void property(const char* label, const std::string& value) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextUnformatted(label);
  ImGui::TableSetColumnIndex(1);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(value.c_str());
  ImGui::PopTextWrapPos();
}

// Results longer than 255 characters are cut. The values go through C varargs, so each must match
// its conversion exactly: a std::string needs c_str(), and %zu a std::size_t.
std::string format(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// A folder's name can be any bytes here; such a name is shown with its raw bytes.
std::string folder_text(const std::filesystem::path& folder) {
  try {
    return core::to_generic_utf8(folder);
  } catch (const std::exception&) {
    return folder.generic_string();
  }
}

// Distances are cut to whole metres: 100.7 and 2000 give "2: 100 2000 m". A model without levels
// counts as having one and is shown as just "1".
std::string levels_text(const std::vector<float>& levels) {
  std::string text = std::to_string(std::max<std::size_t>(levels.size(), 1));
  if (levels.empty()) return text;
  text += ":";
  for (const float level : levels) text += " " + std::to_string(static_cast<long long>(std::trunc(level)));
  return text + " m";
}

}  // namespace

// Looks the chosen object up at each drawing, so the window follows the selection and falls back
// to the hint when the object is gone. The close button writes to open, which the tree window
// shares.
void Inspector::draw_properties(const Context& context) {
  ImGui::SetNextWindowPos(ImVec2(412, 96), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(520, 560), ImGuiCond_FirstUseEver);
  // The part after ### alone is the window's id, so its stored place and size survive a change of
  // language in the title.
  const std::string title = std::string(tr("Inspector: properties")) + "###inspector_properties";
  if (!ImGui::Begin(title.c_str(), &open)) {
    // ImGui wants End after every Begin, even when Begin returns false for a collapsed window; the
    // same holds for each early return below.
    ImGui::End();
    return;
  }
  const std::optional<Chosen> chosen = chosen_object(context);
  if (!chosen) {
    ImGui::TextWrapped("%s",
                       tr("Nothing is chosen: choose an object in the tree, or click it in the world."));
    ImGui::End();
    return;
  }
  ImGui::TextUnformatted(chosen->name.c_str());
  ImGui::SameLine();
  if (ImGui::SmallButton(tr("Go to"))) go_to(context);
  // May be null. The rows about the object and its file are still shown then, and only the box and
  // the levels give way to "not loaded".
  const renderer::RenderModel* model = loaded_model(context, chosen->shape);

  constexpr ImGuiTableFlags flags =
      ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
  if (ImGui::BeginTable("##inspector_props", 2, flags)) {
    ImGui::TableSetupColumn(tr("Property"), ImGuiTableColumnFlags_WidthFixed, 150.0f);
    ImGui::TableSetupColumn(tr("Value"), ImGuiTableColumnFlags_WidthStretch);
    // world_object is set for world objects only; a null pointer here means that a car is chosen.
    if (const renderer::LoadedObject* o = chosen->world_object) {
      property(tr("Kind"), world_object_kind_label(static_cast<std::uint32_t>(o->kind)));
      property("UiD", std::to_string(static_cast<std::uint32_t>(o->uid)));
      property(tr("World tile"), format("%d, %d", o->world_tile_x, o->world_tile_z));
      property(tr("Position"), format("%s %d, %d: %.2f, %.2f, %.2f", tr("tile"), o->position.tile_x,
                                      o->position.tile_z, o->position.x, o->position.y, o->position.z));
      property(tr("Collide / static flags"), format("0x%X / 0x%X", o->collide_flags, o->static_flags));
    } else if (context.trains) {
      const std::vector<CarFile> cars = context.trains->car_files(selection.train);
      if (selection.car < cars.size()) {
        const CarFile& car = cars[selection.car];
        std::string train_name;
        // The name comes from the summaries, matched by the train's id, and stays empty if no
        // summary has it.
        for (const TrainSummary& t : context.trains->train_summaries())
          if (t.id == selection.train) train_name = t.name;
        property(
            tr("Train, car"),
            train_name + format(", %zu / %zu", static_cast<std::size_t>(selection.car + 1), cars.size()));
        property(tr("Kind"), car.engine ? tr("locomotive (.eng)") : tr("car (.wag)"));
        property(tr("File"), car.file.text);
        // Division by 1000 turns the stored mass into tonnes, so 80000 reads "80.0 t".
        property(tr("Mass"), format("%.1f t", car.mass / 1000.0));
        property(tr("Size (W x H x L)"), format("%.2f x %.2f x %.2f m", car.width, car.height, car.length));
        if (!car.dll.empty()) property(tr("DLL"), car.dll);
      }
    }
    property(tr("Shape"), chosen->shape.text);
    if (context.content) {
      // The shape and its override file are looked up separately, as they can come from different
      // sources. A lookup that finds nothing leaves its row out.
      if (const auto source = context.content->source_of(chosen->shape))
        property(tr("Shape from"), source->source_name + "  (" + folder_text(source->file) + ")");
      if (const auto source = context.content->source_of(renderer::override_file_path(chosen->shape)))
        property(tr("Override from"), source->source_name);
    }
    if (model) {
      const std::array<float, 10> b = model->bounds();
      // High corner minus low corner in the model's own space, so the scale in an object's
      // transform is not included.
      property(tr("Box (X x Y x Z)"), format("%.2f x %.2f x %.2f m", b[7] - b[4], b[8] - b[5], b[9] - b[6]));
      property(tr("Distance levels"), levels_text(model->distance_levels()));
    } else {
      property(tr("Model"), tr("not loaded"));
    }
    ImGui::EndTable();
  }
  // Comes after EndTable because the materials section opens a table of its own and draws controls
  // across the full width.
  draw_materials(context, chosen->shape);
  ImGui::End();
}

}  // namespace tarvelo::viewer

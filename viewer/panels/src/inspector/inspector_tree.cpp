// The inspector's tree window: the loaded world objects by tile, then the trains and their cars,
// filtered by file or car name and rebuilt at every drawing.

#include "tarvelo/viewer/panels/inspector.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <algorithm>
#include <map>

namespace tarvelo::viewer {
namespace {

// Changes only A to Z. The bytes of other letters in UTF-8 are all above that range and pass
// unchanged, so those letters must match in case.
std::string lower_bytes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Finds the filter anywhere in the name. The filter must already be in lower case, as only the
// name is converted here; an empty one lets everything through.
bool matches(std::string_view name, const std::string& filter) {
  return filter.empty() || lower_bytes(name).find(filter) != std::string::npos;
}

}  // namespace

// The name saved by save_mod comes back here. copy adds no terminating zero, so the limit of size
// - 1 leaves the last byte of the buffer untouched; a longer name is cut.
Inspector::Inspector() {
  const std::string name = read_setting("inspector_mod").value_or("tarvelo_edits");
  name.copy(mod_name.data(), mod_name.size() - 1);
}

void Inspector::draw(const Context& context) {
  if (!open) return;
  draw_tree(context);
  // The tree window's close button may have cleared open a moment ago, so it is tested again
  // before the second window is drawn.
  if (open) draw_properties(context);
}

// Draws the list and handles clicks in it. A choice made in the world sets scroll_to_selection,
// which opens the nodes on the way to the chosen row and scrolls there. While the window is
// collapsed the early return keeps that request for a later drawing.
void Inspector::draw_tree(const Context& context) {
  ImGui::SetNextWindowPos(ImVec2(16, 96), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 560), ImGuiCond_FirstUseEver);
  const std::string title = std::string(tr("Inspector: the map's objects")) + "###inspector_tree";
  if (!ImGui::Begin(title.c_str(), &open)) {
    ImGui::End();
    return;
  }
  ImGui::Checkbox(tr("Choose with a click in the world"), &choose_with_click);
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##inspector_filter", tr("Filter by name"), filter.data(), filter.size());
  // Trimmed and lowered once, in the form that matches expects: " Track " filters as "track".
  const std::string wanted = lower_bytes(trim_copy(filter.data()));
  ImGui::Separator();
  ImGui::BeginChild("##inspector_tree_list");

  auto row_scroll = [&](bool selected) {
    // Scrolls to the item just drawn, so it must be called right after the row's Selectable. 0.4
    // puts the row a little above the middle of the list.
    if (selected && scroll_to_selection) ImGui::SetScrollHereY(0.4f);
  };

  if (context.world_objects) {
    // The ordered map lists the tiles by x and then z. It holds pointers into
    // context.world_objects and lives for this one drawing.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<const renderer::LoadedObject*>> tiles;
    std::size_t count = 0;
    for (const renderer::LoadedObject& object : *context.world_objects) {
      // Objects without a shape name are never listed. The count in the heading covers only what
      // passes the filter.
      if (object.model_path.text.empty() || !matches(object.model_path.file_name(), wanted)) continue;
      tiles[{object.world_tile_x, object.world_tile_z}].push_back(&object);
      ++count;
    }
    // This applies to the next item only, so no other widget may come between it and the tree
    // node.
    if (scroll_to_selection && selection.kind == 1) ImGui::SetNextItemOpen(true);
    // The count changes with the filter; the fixed id after ### keeps the node open or shut all
    // the same.
    const std::string world = trf("World (%zu objects)", count) + "###inspector_world";
    if (ImGui::TreeNodeEx(world.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (auto& [tile, objects] : tiles) {
        std::sort(objects.begin(), objects.end(), [](const auto* a, const auto* b) {
          return std::tie(a->kind, a->model_path.key) < std::tie(b->kind, b->model_path.key);
        });
        if (scroll_to_selection && selection.kind == 1 && selection.tile_x == tile.first &&
            selection.tile_z == tile.second)
          ImGui::SetNextItemOpen(true);
        const std::string id = "###tile" + std::to_string(tile.first) + "_" + std::to_string(tile.second);
        const std::string label = trf("Tile %d, %d (%zu)", tile.first, tile.second, objects.size()) + id;
        // TreePop belongs only to a node that returned true, so a shut node skips it here.
        if (!ImGui::TreeNode(label.c_str())) continue;
        for (const renderer::LoadedObject* object : objects) {
          const auto uid = static_cast<std::uint32_t>(object->uid);
          const bool selected = selection.kind == 1 && selection.tile_x == tile.first &&
                                selection.tile_z == tile.second && selection.uid == uid;
          const std::string row = std::string(object->model_path.file_name()) + "  [" +
                                  world_object_kind_label(static_cast<std::uint32_t>(object->kind)) +
                                  "]##obj" + std::to_string(tile.first) + "_" + std::to_string(tile.second) +
                                  "_" + std::to_string(uid);
          if (ImGui::Selectable(row.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            // Clearing first drops the train and car left from an earlier choice. The new fields
            // must all be set before go_to, which looks the object up through selection.
            selection = {};
            selection.kind = 1;
            selection.tile_x = tile.first;
            selection.tile_z = tile.second;
            selection.uid = uid;
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) go_to(context);
          }
          row_scroll(selected);
        }
        ImGui::TreePop();
      }
      ImGui::TreePop();
    }
  }

  if (context.trains) {
    // The filter applies to cars only: every train stays listed and counted, even when none of its
    // cars match.
    const std::vector<TrainSummary> trains = context.trains->train_summaries();
    if (scroll_to_selection && selection.kind == 2) ImGui::SetNextItemOpen(true);
    const std::string heading = trf("Trains (%zu)", trains.size()) + "###inspector_trains";
    if (ImGui::TreeNodeEx(heading.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (const TrainSummary& train : trains) {
        if (scroll_to_selection && selection.kind == 2 && selection.train == train.id)
          ImGui::SetNextItemOpen(true);
        const std::string label = train.name + "  (" + train_role_text(train.role) + ", " +
                                  trf("%zu cars", static_cast<std::size_t>(train.cars)) + ")###train" +
                                  std::to_string(train.id);
        if (!ImGui::TreeNode(label.c_str())) continue;
        for (const CarFile& car : context.trains->car_files(train.id)) {
          if (!matches(car.name, wanted)) continue;
          const bool selected =
              selection.kind == 2 && selection.train == train.id && selection.car == car.index;
          // Cars are shown counted from 1, while the id and the selection keep car.index: index 2
          // reads "3.".
          const std::string row = std::to_string(car.index + 1) + ". " + car.name + "##car" +
                                  std::to_string(train.id) + "_" + std::to_string(car.index);
          if (ImGui::Selectable(row.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            selection = {};
            selection.kind = 2;
            selection.train = train.id;
            selection.car = car.index;
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) go_to(context);
          }
          row_scroll(selected);
        }
        ImGui::TreePop();
      }
      ImGui::TreePop();
    }
  }
  // The request lasts for one drawing, even if the filter hid the chosen row; left set, it would
  // pull the list back each time the user scrolls.
  scroll_to_selection = false;
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace tarvelo::viewer

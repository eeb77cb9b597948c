// The material edits of one shape: loaded from the registry or the content, applied to the
// renderer at once, undone back to the content, and the rows they are shown in.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/texture_resolution.h"

namespace tarvelo::viewer {

const std::vector<formats::ShapeOverride::Entry>& Inspector::load_edits(const Context& context,
                                                                        const core::VirtualPath& shape) {
  // Asking again for the same shape returns the edits in memory, so unsaved changes survive from
  // frame to frame. Another shape replaces them and resets `not_saved`.
  if (edits_shape == shape.key) return edits;
  edits_shape = shape.key;
  edits = context.content ? renderer::material_overrides_for(*context.content, shape)
                          : std::vector<formats::ShapeOverride::Entry>{};
  not_saved = false;
  message.clear();
  return edits;
}

void Inspector::apply_edits(const Context& context, const core::VirtualPath& shape) {
  // The registry is set before the reload is requested, so the new overrides are in place when the
  // reload runs.
  renderer::set_material_overrides(shape, edits);
  if (context.models) context.models->request_reload({renderer::override_file_path(shape)});
}

void Inspector::undo(const Context& context, const core::VirtualPath& shape) {
  // std::nullopt withdraws the override, which is not the same as setting an empty list.
  renderer::set_material_overrides(shape, std::nullopt);
  if (context.models) context.models->request_reload({renderer::override_file_path(shape)});
  // Clearing the key makes the next load_edits read the edits anew instead of returning the ones
  // just undone.
  edits_shape.clear();
}

std::vector<Inspector::MaterialRow> Inspector::material_rows(const Context& context,
                                                             const core::VirtualPath& shape) {
  std::vector<MaterialRow> rows;
  const renderer::RenderModel* model = loaded_model(context, shape);
  if (!model) return rows;
  load_edits(context, shape);
  const auto& primitives = model->primitives();
  for (std::size_t i = 0; i < primitives.size(); ++i) {
    const auto& p = primitives[i];
    // Starts from the primitive's own light; an enabled edit for its state replaces it, and the
    // last such edit wins.
    std::int32_t light = p.previous_light_material;
    for (const auto& e : edits)
      if (e.prim_state == p.state && e.enabled) light = e.light_material;
    bool joined = false;
    for (MaterialRow& row : rows) {
      const auto& first = primitives[row.first];
      // The light after edits is compared too, so of two otherwise equal primitives an edited one
      // gets a row of its own.
      if (first.image == p.image && first.shader == p.shader &&
          first.previous_light_material == p.previous_light_material && row.light == light) {
        row.indices.push_back(p.state);
        joined = true;
        break;
      }
    }
    // `first` is a position in primitives(), while the indices hold the states that edits are
    // keyed by.
    if (!joined) rows.push_back({i, light, {p.state}});
  }
  return rows;
}

bool Inspector::row_editable(const renderer::RenderModel& model, const MaterialRow& row) {
  const std::int32_t own = model.primitives()[row.first].previous_light_material;
  // A row whose light was changed stays editable so that the change can be taken back: own 3 shown
  // as -5 is editable, own -5 shown as -5 is not.
  return own == -8 || row.light != own;
}

void Inspector::set_row_lit(const Context& context, const core::VirtualPath& shape, const MaterialRow& row,
                            bool lit) {
  const renderer::RenderModel* model = loaded_model(context, shape);
  // The row may come from an earlier model with more primitives, so its position is checked before
  // use.
  if (!model || row.first >= model->primitives().size()) return;
  load_edits(context, shape);
  formats::ShapeOverride list{edits};
  const std::string& image = model->primitives()[row.first].image;
  // The edit is set for each state in the row, so primitives shown together change together.
  for (const std::uint32_t index : row.indices) list.set_entry(index, image, -5, lit);
  edits = std::move(list.entries);
  not_saved = true;
  // Comes last because apply_edits passes on the member `edits`, which was replaced just above.
  apply_edits(context, shape);
}

}  // namespace tarvelo::viewer

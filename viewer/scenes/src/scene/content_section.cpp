/*
 * Draws the Content section of an ImGui panel: file system counts, the hot reload state, model
 * reload counts and, in orange, the errors of reloads and content sources. It changes none of the
 * data it is given, and the file system and the model library may each be null, which leaves out
 * their lines.
 */
#include "tarvelo/viewer/scenes/scene/content_section.h"

#include <imgui.h>

#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

const ImVec4 orange{1.0f, 0.5f, 0.3f, 1.0f};

}  // namespace

void draw_content_section(const SceneSetup& setup, const renderer::ModelLibrary* models,
                          std::size_t last_reload_batch) {
  // False while the header is folded, so the statistics are gathered only when they are shown.
  if (!ImGui::CollapsingHeader(tr("Content"), ImGuiTreeNodeFlags_DefaultOpen)) return;
  if (setup.vfs) {
    const core::VfsStats st = setup.vfs->stats();
    // The casts give each argument exactly the type that %zu or %llu names, whatever type the
    // statistics field has.
    ImGui::TextUnformatted(trf("VFS: %zu sources, %zu files, generation %llu", std::size_t(st.sources),
                               std::size_t(st.files), static_cast<unsigned long long>(st.generation))
                               .c_str());
    ImGui::TextUnformatted(trf("Overrides: %zu  |  rescans: %zu (lost events: %zu)",
                               std::size_t(st.conflicts), std::size_t(st.source_rescans),
                               std::size_t(st.overflows))
                               .c_str());
  }
  ImGui::TextUnformatted(trf("Hot reload: %s  |  last change batch: %zu file(s)",
                             setup.hot_reload ? "on" : tr("off"), last_reload_batch)
                             .c_str());
  if (models) {
    const renderer::ModelLibrary::Statistics st = models->statistics();
    ImGui::TextUnformatted(trf("Reloaded: %zu models, %zu textures in %zu batches%s",
                               std::size_t(st.reloaded_models), std::size_t(st.reloaded_textures),
                               std::size_t(st.batches), st.reloading ? " (loading...)" : "")
                               .c_str());
    // The error goes through "%s" because TextColored takes a format string: a percent sign in a
    // file name would otherwise be read as a specifier.
    for (const std::string& error : st.errors) ImGui::TextColored(orange, "%s", error.c_str());
  }
  if (setup.vfs)
    for (const core::SourceInfo& source : setup.vfs->sources())
      if (!source.error.empty())
        ImGui::TextColored(orange, "%s: %s", source.name.c_str(), source.error.c_str());
}

}  // namespace tarvelo::viewer

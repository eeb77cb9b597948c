// The inspector's requests of the panel probe. The world is streamed on the first request that
// needs it, so the other families do not wait for it.

#include "inspector_requests.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/panels/inspector.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace tarvelo::tools {
namespace {

// Keeps the spaces inside the text, which split fields would lose, and drops the carriage return
// and spaces at the end: "mod  My mod " gives "My mod". A word with nothing after it gives an
// empty text, so that request clears its buffer.
std::string rest_after_word(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  at = at == std::string_view::npos ? at : line.find_first_of(" \t", at);
  if (at == std::string_view::npos) return {};
  at = line.find_first_not_of(" \t", at);
  if (at == std::string_view::npos) return {};
  std::string out(line.substr(at));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// The sign is taken off first because the digits are read as unsigned. A negative value may reach
// -2147483648 and no lower, and the negation is done in 64 bits, so that limit does not overflow.
std::optional<std::int64_t> integer(std::string_view field) {
  if (!field.empty() && field[0] == '-') {
    const auto value = read_u64(field.substr(1));
    if (!value || *value > 0x80000000u) return std::nullopt;
    return -static_cast<std::int64_t>(*value);
  }
  const auto value = read_u64(field);
  if (!value || *value > 0x7FFFFFFFFFFFFFFFu) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

template <std::size_t N>
void fill(std::array<char, N>& buffer, const std::string& text) {
  // string::copy adds no terminator. Zeroing the buffer and copying at most N - 1 characters keeps
  // it terminated, cuts a longer text and leaves nothing of an earlier one behind.
  buffer.fill(0);
  text.copy(buffer.data(), N - 1);
}

}  // namespace

// Holds the streamed world beside the inspector. view is a reference, so the train view must
// outlive this object; streamer and models stay null until context() is first called.
struct InspectorRequests::Impl {
  std::shared_ptr<core::Vfs> vfs;
  viewer::TrainView& view;
  std::filesystem::path root;
  std::unique_ptr<renderer::RouteStreamer> streamer;
  std::unique_ptr<renderer::ModelLibrary> models;
  viewer::Inspector inspector;

  Impl(std::shared_ptr<core::Vfs> v, viewer::TrainView& t, std::filesystem::path r)
      : vfs(std::move(v)), view(t), root(std::move(r)) {
    inspector.open = true;
  }

  // Each request that needs the world goes through here, and the first one pays for the loading.
  // The pointers handed out stay good as long as this object lives, because streamer and models
  // are made once and not replaced.
  viewer::Inspector::Context context() {
    if (!streamer) stream();
    return {&streamer->loaded_objects(), models.get(), vfs.get(), &view, root};
  }

  // Every tile around the origin and the models of their objects, loaded before the answer.
  void stream() {
    streamer = std::make_unique<renderer::RouteStreamer>(vfs, viewer::train_model(view).route.folder(),
                                                         viewer::train_model(view).route.origin(), 1);
    models = std::make_unique<renderer::ModelLibrary>(nullptr, vfs, std::vector<core::VirtualPath>{});
    // Models are built on the CPU because the library is given no renderer; the factory therefore
    // ignores its first argument.
    models->set_model_factory([](const renderer::ModelRenderer&, const renderer::StreamedModelAsset& asset) {
      return renderer::create_cpu_render_model(asset);
    });
    streamer->update(viewer::train_model(view).route.origin());
    // The wait is bounded: after 30 seconds the loop simply ends, and requests are answered from
    // whatever has loaded by then. The steady clock keeps a change of the system time from
    // stretching or cutting it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      streamer->poll();
      for (auto& asset : streamer->take_finished_models()) models->add_asset(std::move(asset));
      models->update(64);
      const auto s = streamer->statistics();
      // All counters must be idle in the same pass. wanted_tiles above 0 guards against taking a
      // streamer that has not started for one that is done, and finished_models catches models
      // that arrived after they were collected above.
      if (s.wanted_tiles > 0 && s.loading_tiles == 0 && s.model_requests == 0 && s.finished_models == 0 &&
          models->statistics().loading == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Calls context(), so it may trigger the streaming; after it returns, models is not null, which
  // rows() relies on.
  std::optional<core::VirtualPath> chosen_shape() {
    const auto chosen = inspector.chosen_object(context());
    if (!chosen) return std::nullopt;
    return chosen->shape;
  }

  std::string tree() {
    // Taken before the frame opens, since the first call can spend many seconds loading.
    const auto c = context();
    ImGui::NewFrame();
    ImGui::Begin("probe inspector");
    ImGui::LogToBuffer();
    inspector.draw(c);
    // The text is copied out before LogFinish, which empties ImGui's log buffer.
    const std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The texts alone, without the log's indents and node marks.
    for (std::string l; std::getline(in, l);) {
      // On a line of spaces alone the search gives npos, so the erase empties the line and it is
      // dropped below. "  > Car" becomes "Car".
      l.erase(0, l.find_first_not_of(' '));
      if (l.starts_with("> ")) l.erase(0, 2);
      if (!l.empty()) lines.push_back(l);
    }
    std::string answer = "text " + std::to_string(lines.size());
    for (const std::string& l : lines) answer += '\n' + l;
    return answer;
  }

  // Gives one line per material row, as PARTS|IMAGE|SHADER|LIGHT|LIT, with "-" for an empty image.
  // With nothing chosen, or a shape whose model is not in the library, the answer is "rows 0".
  std::string rows() {
    const auto shape = chosen_shape();
    const auto c = context();
    const renderer::RenderModel* model = shape ? models->find(*shape) : nullptr;
    if (!model) return "rows 0";
    const auto rows = inspector.material_rows(c, *shape);
    std::string answer = "rows " + std::to_string(rows.size());
    for (const auto& row : rows) {
      const auto& first = model->primitives()[row.first];
      std::string parts = std::to_string(row.indices.front());
      // A row that joins several primitives shows their count with the first and last index:
      // indices 2, 3 and 4 give "3 (2..4)", a lone 2 gives "2".
      if (row.indices.size() > 1)
        parts = std::to_string(row.indices.size()) + " (" + std::to_string(row.indices.front()) + ".." +
                std::to_string(row.indices.back()) + ")";
      std::string light = viewer::light_material_label(row.light);
      // The label in brackets is the model's own light material, added only while the row differs
      // from it, so an edit can be seen in the answer.
      if (row.light != first.previous_light_material)
        light += " (" + viewer::light_material_label(first.previous_light_material) + ")";
      const char* lit = !viewer::Inspector::row_editable(*model, row) ? "-" : row.light == -5 ? "[x]" : "[ ]";
      answer += '\n' + parts + '|' + (first.image.empty() ? "-" : first.image) + '|' + first.shader + '|' +
                light + '|' + lit;
    }
    return answer;
  }

  std::string edits() const {
    return "edits " + std::to_string(inspector.edits.size()) + " unsaved " +
           (inspector.not_saved ? "1" : "0");
  }
};

InspectorRequests::InspectorRequests(std::shared_ptr<core::Vfs> vfs, viewer::TrainView& view,
                                     std::filesystem::path root)
    : impl_(std::make_unique<Impl>(std::move(vfs), view, std::move(root))) {}

InspectorRequests::~InspectorRequests() = default;

std::optional<std::string> InspectorRequests::answer(std::string_view line,
                                                     const std::vector<std::string_view>& f) {
  if (f.empty()) return std::nullopt;
  Impl& m = *impl_;
  viewer::Inspector& inspector = m.inspector;
  const std::string_view word = f[0];
  if (word == "train" && f.size() == 4) {
    const auto node = read_u64(f[2]);
    double offset = 0;
    std::istringstream number{std::string(f[3])};
    if (!node || *node > 0xFFFFFFFFu || !(number >> offset)) return "error usage: train CONSIST NODE OFFSET";
    // place_consist returns only an error text, so the new train's id is found as the highest one:
    // ids 1 and 4 before and 5 after give "train 5". This rests on new trains getting higher ids
    // than those before them.
    std::uint64_t newest = 0;
    for (const auto& t : m.view.train_summaries()) newest = std::max(newest, t.id);
    const std::string error =
        m.view.place_consist(f[1], {static_cast<std::uint32_t>(*node), offset, true}, 2);
    if (!error.empty()) return "error " + error;
    for (const auto& t : m.view.train_summaries()) newest = std::max(newest, t.id);
    return "train " + std::to_string(newest);
  }
  if (word == "ifilter") return fill(inspector.filter, rest_after_word(line)), std::string("ok");
  if (word == "tree" && f.size() == 1) return m.tree();
  if ((word == "object" && f.size() == 4) || (word == "car" && f.size() == 3)) {
    // Cleared before the fields are read, so nothing of the former choice mixes with the new one.
    // A usage error therefore also leaves nothing selected.
    inspector.selection = {};
    if (word == "object") {
      const auto tx = integer(f[1]), tz = integer(f[2]);
      const auto uid = read_u64(f[3]);
      if (!tx || !tz || !uid) return "error usage: object TX TZ UID";
      inspector.selection.kind = 1;
      inspector.selection.tile_x = static_cast<std::int32_t>(*tx);
      inspector.selection.tile_z = static_cast<std::int32_t>(*tz);
      inspector.selection.uid = static_cast<std::uint32_t>(*uid);
    } else {
      const auto id = read_u64(f[1]), index = read_u64(f[2]);
      if (!id || !index) return "error usage: car ID I";
      inspector.selection.kind = 2;
      inspector.selection.train = *id;
      inspector.selection.car = *index;
    }
    // Setting the selection does not prove that it names anything; chosen_object looks it up in
    // the loaded world, and "chosen none" means that it found nothing.
    const auto chosen = inspector.chosen_object(m.context());
    return chosen ? "chosen " + chosen->name : std::string("chosen none");
  }
  if (word == "report" && f.size() == 1) return "report " + inspector.describe_pick(m.context());
  if (word == "rows" && f.size() == 1) return m.rows();
  if (word == "lit" && f.size() == 3 && (f[2] == "0" || f[2] == "1")) {
    const auto shape = m.chosen_shape();
    const auto row = read_u64(f[1]);
    if (!shape || !row) return "error usage: lit ROW 0|1 with an object chosen";
    // ROW counts from 0 in the order that the rows request prints. The list is built anew here, so
    // the index is checked against the rows as they are now.
    const auto rows = inspector.material_rows(m.context(), *shape);
    if (*row >= rows.size()) return "error no row " + std::string(f[1]);
    inspector.set_row_lit(m.context(), *shape, rows[*row], f[2] == "1");
    return m.edits();
  }
  if (word == "undo" && f.size() == 1) {
    const auto shape = m.chosen_shape();
    if (!shape) return "error nothing chosen";
    inspector.undo(m.context(), *shape);
    inspector.load_edits(m.context(), *shape);
    return m.edits();
  }
  if (word == "mod") return fill(inspector.mod_name, rest_after_word(line)), std::string("ok");
  if (word == "save" && f.size() == 1) {
    const auto shape = m.chosen_shape();
    if (!shape) return "error nothing chosen";
    inspector.save_mod(m.context(), *shape);
    std::string text = inspector.message;
    // Keeps the answer on one line. The search goes on three characters later, behind the inserted
    // text: in "a\nb" the break at 1 is replaced and the next search starts at 4, on the b.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
      text.replace(at, 1, " | ");
    return "message " + text;
  }
  if (word == "settings" && f.size() == 1) return "settings " + viewer::settings_folder_cached().string();
  return std::nullopt;
}

}  // namespace tarvelo::tools

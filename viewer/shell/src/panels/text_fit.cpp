#include "tarvelo/viewer/shell/panels/text_fit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace tarvelo::viewer {

namespace {

// While the frame is drawn every glyph fills its whole cell (spaces too) and carries its number
// in its texture coordinates: u from 2 + number to 2.5 + number, v from 2 to 2.5. The layout only
// reads the advances, so it stays as drawn with the real glyphs; a cell that the library cuts on
// the processor shows in its coordinates, one that the clip rectangle cuts in its position.
constexpr float kFirstU = 2.0f;
constexpr float kCellU = 0.5f;
constexpr float kSlack = 0.5f;  // pixels
constexpr ImWchar kEllipsis = 0x2026;

class MarkedGlyphs {
 public:
  MarkedGlyphs() {
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
      saved_.push_back(font->Glyphs);
      for (ImFontGlyph& glyph : font->Glyphs) {
        const float u = kFirstU + static_cast<float>(codepoints_.size());
        codepoints_.push_back(glyph.Codepoint);
        glyph.Visible = 1;
        glyph.X0 = 0.0f;
        glyph.X1 = glyph.AdvanceX;
        glyph.Y0 = 0.0f;
        glyph.Y1 = font->FontSize;
        glyph.U0 = u;
        glyph.U1 = u + kCellU;
        glyph.V0 = kFirstU;
        glyph.V1 = kFirstU + kCellU;
      }
    }
  }
  ~MarkedGlyphs() {
    std::size_t n = 0;
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) font->Glyphs = saved_[n++];
  }
  MarkedGlyphs(const MarkedGlyphs&) = delete;
  MarkedGlyphs& operator=(const MarkedGlyphs&) = delete;
  unsigned codepoint(std::size_t number) const {
    return number < codepoints_.size() ? codepoints_[number] : '?';
  }

 private:
  std::vector<ImVector<ImFontGlyph>> saved_;
  std::vector<unsigned> codepoints_;
};

void append_utf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

struct Cell {
  float x1, x2, y;
  unsigned codepoint;
  bool cut;
};

// The glyph cells of one draw list in drawing order, each judged against its command's clip.
std::vector<Cell> cells_of(const ImDrawList& list, const MarkedGlyphs& glyphs) {
  std::unordered_map<unsigned, ImVec4> clip_of;
  for (const ImDrawCmd& command : list.CmdBuffer)
    for (unsigned k = command.IdxOffset; k < command.IdxOffset + command.ElemCount; ++k)
      clip_of.try_emplace(command.VtxOffset + list.IdxBuffer[static_cast<int>(k)], command.ClipRect);
  std::vector<Cell> cells;
  const ImVector<ImDrawVert>& v = list.VtxBuffer;
  for (int i = 0; i + 3 < v.Size;) {
    if (v[i].uv.x < kFirstU - 0.25f) {
      ++i;
      continue;
    }
    const float u1 = v[i].uv.x - kFirstU, u2 = v[i + 1].uv.x - kFirstU;
    const float number = std::floor(u1 + 1e-3f);
    const auto clip = clip_of.find(static_cast<unsigned>(i));
    Cell cell{v[i].pos.x, v[i + 1].pos.x, v[i].pos.y, glyphs.codepoint(static_cast<std::size_t>(number)),
              false};
    const bool shown = clip != clip_of.end();
    cell.cut = (u1 - number) > 1e-3f || (u2 - u1) < kCellU - 1e-3f || cell.codepoint == kEllipsis ||
               (shown && (cell.x2 > clip->second.z + kSlack || cell.x1 < clip->second.x - kSlack));
    if (shown) cells.push_back(cell);
    i += 4;
  }
  return cells;
}

void cut_runs(const ImDrawList& list, const MarkedGlyphs& glyphs, std::vector<CutText>& found) {
  const std::vector<Cell> cells = cells_of(list, glyphs);
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t end = i + 1;
    while (end < cells.size() && std::fabs(cells[end].y - cells[end - 1].y) < 0.5f &&
           std::fabs(cells[end].x1 - cells[end - 1].x2) < 1.0f)
      ++end;
    bool cut = false;
    std::string text;
    for (std::size_t k = i; k < end; ++k) {
      cut |= cells[k].cut;
      append_utf8(text, cells[k].codepoint);
    }
    if (cut) found.push_back({list._OwnerName ? list._OwnerName : "", text});
    i = end;
  }
}

std::string pixels(float x) { return std::to_string(static_cast<int>(std::lround(x))) + " px"; }

// Items that lie past the visible edge are not drawn at all: the windows' and the table columns'
// extents tell of them.
void overflowing_layout(std::vector<CutText>& found) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (ImGuiWindow* window : g.Windows) {
    if (!window->Active || window->Hidden || window->Size.x < 4.0f || window->Size.y < 4.0f) continue;
    if ((window->Flags & ImGuiWindowFlags_HorizontalScrollbar) || window->ScrollbarX) continue;
    const float over = window->DC.CursorMaxPos.x - window->InnerClipRect.Max.x;
    if (over > kSlack)
      found.push_back({window->Name, "items reach " + pixels(over) + " past the right edge"});
  }
  for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
    const ImGuiTable* table = g.Tables.TryGetMapData(i);
    if (!table || table->LastFrameActive != g.FrameCount || !table->OuterWindow) continue;
    for (int n = 0; n < table->ColumnsCount; ++n) {
      const ImGuiTableColumn& column = table->Columns[n];
      if (!column.IsVisibleX) continue;
      const float over =
          std::max(column.ContentMaxXFrozen, column.ContentMaxXUnfrozen) - column.ClipRect.Max.x;
      if (over > kSlack)
        found.push_back(
            {table->OuterWindow->Name,
             "column " + std::to_string(n) + " of a table: items reach " + pixels(over) + " past it"});
    }
  }
}

}  // namespace

std::vector<CutText> cut_texts(const std::function<void()>& frame) {
  std::vector<CutText> found;
  {
    const MarkedGlyphs glyphs;
    frame();
    if (const ImDrawData* data = ImGui::GetDrawData())
      for (const ImDrawList* list : data->CmdLists) cut_runs(*list, glyphs, found);
  }
  overflowing_layout(found);
  return found;
}

}  // namespace tarvelo::viewer

/*
 * Puts short texts on the display where they cover no open window, as far as there is room.
 * Posting queues a text; the draw call empties the queue, records the frame's windows as
 * obstacles, then places and paints the texts in the order posted, each placed one being an
 * obstacle to the next. The queue, the placed messages and the obstacles are function statics used
 * without a lock, so calls have to come from one thread. A text lasts for one draw and must be
 * posted again to stay.
 */
#include "tarvelo/viewer/shell/panels/screen_message_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {
namespace {

constexpr float kMargin = 8.0f, kGap = 6.0f, kPadX = 10.0f, kPadY = 6.0f;

struct Posted {
  std::string text;
  std::uint32_t colour = 0;
};

std::vector<Posted>& posted() {
  static std::vector<Posted> texts;
  return texts;
}

std::vector<ShownScreenMessage>& shown() {
  static std::vector<ShownScreenMessage> messages;
  return messages;
}

std::vector<MessageBox>& obstacles() {
  static std::vector<MessageBox> boxes;
  return boxes;
}

// The windows the frame shows, child windows, tooltips (they follow the mouse) and the library's
// own fallback window aside.
std::vector<MessageBox> shown_windows() {
  std::vector<MessageBox> boxes;
  // Reads the library's current context directly, so a context must exist; the draw call checks
  // that first.
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (!window->Active || window->Hidden || window->IsFallbackWindow) continue;
    if (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) continue;
    if (window->Size.x <= 1.0f || window->Size.y <= 1.0f) continue;
    boxes.push_back({window->Pos.x, window->Pos.y, window->Size.x, window->Size.y});
  }
  return boxes;
}

}  // namespace

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at x 10 and
// one starting there are clear of each other.
bool MessageBox::overlaps(const MessageBox& other) const {
  return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
         other.y < y + height;
}

// Tries a few candidates: centred, at both margins, and beside or below each taken box. The
// highest free one wins, then the one nearest the centre. For width 1000, top 100 and a 200 by 30
// box, a window at (400, 100) sized 200 by 40 blocks the centre; the spots at x 606 and 194 are
// equally far off, and 606 is kept as the first tried. Empty when nothing fits.
std::optional<MessageBox> free_message_place(float width, float top, float bottom, float box_width,
                                             float box_height, const std::vector<MessageBox>& taken) {
  std::vector<float> xs = {(width - box_width) / 2.0f, kMargin, width - box_width - kMargin};
  std::vector<float> ys = {top};
  for (const MessageBox& t : taken) {
    xs.push_back(t.x + t.width + kGap);
    xs.push_back(t.x - kGap - box_width);
    ys.push_back(t.y + t.height + kGap);
  }
  std::optional<MessageBox> best;
  float best_off_centre = 0.0f;
  for (const float y : ys) {
    if (y < top || y + box_height > bottom) continue;
    // The rows are not sorted, so a higher one can still come later and replace the best.
    if (best && y > best->y) continue;
    for (const float x : xs) {
      // Half a pixel of slack keeps candidates laid exactly on a margin from failing through
      // rounding.
      if (x < kMargin - 0.5f || x + box_width > width - kMargin + 0.5f) continue;
      const MessageBox box{x, y, box_width, box_height};
      if (std::any_of(taken.begin(), taken.end(), [&](const MessageBox& t) { return box.overlaps(t); }))
        continue;
      const float off_centre = std::fabs(x + box_width / 2.0f - width / 2.0f);
      if (!best || y < best->y || off_centre < best_off_centre) {
        best = box;
        best_off_centre = off_centre;
      }
    }
  }
  return best;
}

void post_screen_message(std::string text, std::uint32_t colour) {
  if (!text.empty()) posted().push_back({std::move(text), colour});
}

void discard_posted_screen_messages() { posted().clear(); }

void draw_posted_screen_messages() {
  // Queue and last results are emptied before the context check, so without a context the texts
  // are dropped, not held for later.
  std::vector<Posted> texts = std::move(posted());
  posted().clear();
  shown().clear();
  obstacles().clear();
  if (!ImGui::GetCurrentContext()) return;
  obstacles() = shown_windows();
  if (texts.empty()) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float top = display.y * 0.12f;
  // A copy, because placed messages are added to it while obstacles() keeps the windows alone.
  std::vector<MessageBox> taken = obstacles();
  float below_messages = top;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  for (const Posted& message : texts) {
    float wrap = 0.0f;
    ImVec2 size;
    std::optional<MessageBox> box;
    // In the message area, wide, then in a narrower column beside the windows; then the same
    // anywhere on the display, above the windows or under them, before any text is hidden.
    for (const bool anywhere : {false, true})
      for (const float share : {0.6f, 0.35f}) {
        // Leaves the inner loop only; the outer one may start again but stops here too, so wrap
        // and size stay those of the box found.
        if (box) break;
        // A display 500 wide tries 300, then 200 instead of 175.
        wrap = std::max(200.0f, display.x * share);
        size = ImGui::CalcTextSize(message.text.c_str(), nullptr, false, wrap);
        box = free_message_place(display.x, anywhere ? kMargin : top,
                                 anywhere ? display.y - kMargin : display.y * 0.75f, size.x + 2 * kPadX,
                                 size.y + 2 * kPadY, taken);
      }
    if (!box) {
      // Nowhere clear of the windows: under the other messages still.
      box = MessageBox{(display.x - size.x) / 2.0f - kPadX, below_messages, size.x + 2 * kPadX,
                       size.y + 2 * kPadY};
    }
    taken.push_back(*box);
    below_messages = std::max(below_messages, box->y + box->height + kGap);
    shown().push_back({message.text, *box});
    list->AddRectFilled(ImVec2(box->x, box->y), ImVec2(box->x + box->width, box->y + box->height),
                        IM_COL32(0, 0, 0, 0xB0), 4.0f);
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(box->x + kPadX, box->y + kPadY),
                  message.colour, message.text.c_str(), nullptr, wrap);
  }
}

// The reference is to the shared list, whose contents the next draw replaces.
const std::vector<ShownScreenMessage>& last_screen_messages() { return shown(); }

const std::vector<MessageBox>& last_message_obstacles() { return obstacles(); }

}  // namespace tarvelo::viewer

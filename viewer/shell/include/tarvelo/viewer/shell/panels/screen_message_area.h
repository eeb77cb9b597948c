#pragma once
// Short texts over the world (the pause banner, the server's, the scene's and the train's
// messages) stand in one area under the top of the display: each where no window of the frame is
// and clear of the others, so that none hides a window's headers or another message.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::viewer {

struct MessageBox {
  float x = 0, y = 0, width = 0, height = 0;
  bool overlaps(const MessageBox& other) const;
};

// The free place for a box of `box_width` x `box_height` in a display `width` wide, between the
// heights `top` and `bottom`: as high as it can stand, clear of `taken`, centred where the centre
// is free, else beside what is in the way; empty when none is free. The frame's messages look
// from 12 % of the display's height down to three quarters of it first, then over all of it.
std::optional<MessageBox> free_message_place(float width, float top, float bottom, float box_width,
                                             float box_height, const std::vector<MessageBox>& taken);

// A text for this interface frame, in `colour` (ImGui's packed ABGR); the frame's end places and
// draws every posted text, oldest first.
void post_screen_message(std::string text, std::uint32_t colour);
// Places and draws the texts posted since the last call onto the foreground; the interface frame's
// end calls it.
void draw_posted_screen_messages();
// Forgets the texts posted outside a frame; the interface frame's start calls it.
void discard_posted_screen_messages();

struct ShownScreenMessage {
  std::string text;
  MessageBox box;
};
// What the last draw_posted_screen_messages placed, and the windows it kept clear of.
const std::vector<ShownScreenMessage>& last_screen_messages();
const std::vector<MessageBox>& last_message_obstacles();

}  // namespace tarvelo::viewer

#pragma once
// The dispatcher's console window of a network game: the server's clock, trains and players, new
// trains, routes, messages and any console command. It changes nothing itself: every action is a
// console text or a placing request of the play client, and what it shows is read from the
// client each frame; the record keeps only the inputs and choices.

#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/panels/queued_inputs.h"
#include "tarvelo/viewer/scenes/interfaces/net_client.h"

#include <cstdint>
#include <string>

namespace tarvelo::viewer {

class TrainView;
class TrackControlPanel;

struct DispatcherConsole {
  std::uint32_t chosen_train = 0;        // the server's id; 0 none
  std::uint64_t map_selection_seen = 0;  // the map's selected local train as last seen
  std::uint32_t chosen_player = 0;       // user id; 0: messages go to everyone
  char route_text[64] = {};
  char message_text[256] = {};
  char command_text[256] = {};
  char time_text[16] = {};
  char number_text[16] = {};
  char consist_filter[64] = {};
  std::string chosen_consist;  // an entry of the train view's consist list
  std::string chosen_path;     // a route path's name
  std::uint64_t log_lines_seen = 0;
  // A test hook's inputs for the next frame; emptied after it.
  QueuedInputs* inputs = nullptr;

  // One frame of the window and the actions taken in it. The panel may be null.
  void draw(PlayClient& client, TrainView& trains, TrackControlPanel* panel, const core::Vfs& vfs);
};

}  // namespace tarvelo::viewer

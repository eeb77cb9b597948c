// What the server tells the player, and what the scene could not load, in the player's language,
// in the window's message area.

#include <cstdio>

#include "route_scene_object.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

// Steady time in seconds, so 2500000000 ns gives 2.5. Messages are added, shown and drawn by this
// same clock; it is not the scene's clock, so a paused game does not hold them.
double seconds_now() { return double(steady_clock_ns()) * 1e-9; }

}  // namespace

// Only tells the player. The pause itself works through holds_time, which asks the client
// directly.
void RouteScene::take_server_notices() {
  if (!net_) return;
  for (const ServerNotice& notice : net_->take_notices()) {
    const double now = seconds_now();
    switch (notice.kind) {
      case ServerNotice::Kind::message:
        screen_messages_.add(trf("Dispatcher: %s", notice.text.c_str()), now);
        break;
      case ServerNotice::Kind::paused:
        screen_messages_.add(tr("The server paused the game."), now);
        break;
      case ServerNotice::Kind::running:
        screen_messages_.add(tr("The server goes on with the game."), now);
        break;
      case ServerNotice::Kind::server_gone:
        // It stays: nothing more comes from the other players.
        screen_messages_.add(tr("The server is gone: the game goes on here without the others."), now, true);
        break;
    }
  }
}

void RouteScene::tell_unreadable_tiles(std::vector<formats::UnreadableWorldTile> tiles) {
  for (const formats::UnreadableWorldTile& tile : tiles) {
    // Told once per file for the life of the scene: tiles A, B and again A give two messages.
    if (!told_tiles_.insert(tile.file).second) continue;
    const std::string text = tile.text();
    std::fprintf(stderr, "world: %s\n", text.c_str());
    std::fflush(stderr);
    // Only the first failure is kept for capture_failure; later ones still reach the log and the
    // screen.
    if (world_failure_.empty()) world_failure_ = text;
    screen_messages_.add(trf("World tile %s cannot be read, its objects are missing: %s", tile.file.c_str(),
                             tile.reason.c_str()),
                         seconds_now());
  }
}

void RouteScene::tell_track_without_shapes() {
  if (track_shapes_checked_ || !streamer_) return;
  // The check is used up by the first call that has a streamer, whatever it finds. Called before
  // the route is loaded, it would see no track objects and stay silent for good.
  track_shapes_checked_ = true;
  const renderer::StreamerStatistics st = streamer_->statistics();
  // One drawn track object is enough to keep quiet: 40 around with none drawn is told, 40 with one
  // drawn is not.
  if (st.track_objects == 0 || st.drawn_track_objects > 0) return;
  // Dynamic track has no model of its own, and a route may ship no track shapes: the trains
  // would seem to float over nothing.
  std::printf(
      "world: the route's track has no shapes to draw (%llu track objects around, none with a shape)\n",
      static_cast<unsigned long long>(st.track_objects));
  std::fflush(stdout);
  screen_messages_.add(
      tr("The route's track has no shapes to draw here: the trains run on track that is not shown."),
      seconds_now());
}

void RouteScene::tell_start_train_failure(const std::string& error) {
  // Kept for capture_failure as well, with the prefix that tells it from a world failure. The last
  // argument below makes the message stay on the screen.
  start_train_failure_ = "train: " + error;
  std::printf("%s\n", start_train_failure_.c_str());
  std::fflush(stdout);
  screen_messages_.add(trf("The player's train cannot be made: %s", error.c_str()), seconds_now(), true);
}

// Once a run: the store said it on standard error when it first looked.
void RouteScene::tell_settings_problem() {
  if (told_settings_problem_) return;
  const std::string& problem = settings_write_problem();
  // Leaves the flag unset, so a problem that turns up later is still told by a later call.
  if (problem.empty()) return;
  told_settings_problem_ = true;
  screen_messages_.add(
      trf("The settings cannot be saved: %s. The choices of this game are not kept.", problem.c_str()),
      seconds_now());
}

std::string RouteScene::capture_failure() const {
  // Gathers the start train, the world and the driving, in that order, and skips those without a
  // text. The result is empty when none of them failed.
  std::vector<std::string> failures;
  if (!start_train_failure_.empty()) failures.push_back(start_train_failure_);
  if (!world_failure_.empty()) failures.push_back(world_failure_);
  if (trains_)
    if (std::string driving = trains_->capture_failure(); !driving.empty())
      failures.push_back(std::move(driving));
  std::string all;
  // The separator goes in only once something stands before it: "train: a" and "b" become "train:
  // a; b".
  for (const std::string& failure : failures) all += (all.empty() ? "" : "; ") + failure;
  return all;
}

std::vector<std::string> RouteScene::screen_messages() const {
  // Takes the history, so messages that have left the screen are listed too, followed by the
  // trains' own.
  std::vector<std::string> all = screen_messages_.history();
  if (trains_)
    for (std::string& text : trains_->shown_messages()) all.push_back(std::move(text));
  return all;
}

// Looks only at the scene's messages of this moment; those of the trains do not count here.
bool RouteScene::showing_messages() const { return !screen_messages_.shown(seconds_now()).empty(); }

void RouteScene::draw_screen_messages() const {
  // The trains post theirs before the scene's list is drawn, and may do so though this method is
  // const, as it changes no member of the scene itself.
  if (trains_) trains_->post_screen_message();
  screen_messages_.draw(seconds_now());
}

}  // namespace tarvelo::viewer

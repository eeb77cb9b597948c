// What the server tells the player, in the player's language, in the window's message area.

#include "route_scene_object.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

double seconds_now() { return double(steady_clock_ns()) * 1e-9; }

}  // namespace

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

std::vector<std::string> RouteScene::screen_messages() const {
  std::vector<std::string> all = screen_messages_.history();
  if (trains_)
    for (std::string& text : trains_->shown_messages()) all.push_back(std::move(text));
  return all;
}

bool RouteScene::showing_messages() const { return !screen_messages_.shown(seconds_now()).empty(); }

void RouteScene::draw_screen_messages() const { screen_messages_.draw(seconds_now()); }

}  // namespace tarvelo::viewer

// Junction requests of players and the requests of a dispatcher console in the game.

#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {

// Serves both junction tags of ordinary players. A successful request is broadcast, sender
// included; a refused one is answered to the sender alone with the branch that still stands.
void GameServer::handle_junction_request(Player& sender, net::ByteView body) {
  net::Reader r(body);
  const std::uint32_t node = r.u32();
  const std::uint32_t branch = r.u32();
  if (!r.ok()) return;
  // The wire counts junction nodes from 0, the track database from 1.
  const std::uint32_t n = node + 1;
  const simulation::NetworkNode* track = impl_->network.node(n);
  const simulation::JunctionState* state = impl_->network.junction(n);
  // Branches count from 0, so a node with two branches takes 0 and 1. Anything else gets no
  // answer.
  if (!track || track->kind != formats::kTrackJunctionNode || !state || branch >= track->branch_count())
    return;
  const auto holder = impl_->route_holding_junction(n);
  // A route blocks only a change: asking for the branch it already holds is no conflict.
  const bool held = holder && state->branch != branch;
  const bool locked = impl_->locked_junctions.contains(n);
  // The short circuit matters: set_junction throws the junction, so it must not run for a locked
  // or held one, and it is not needed when the branch already lies right.
  const bool thrown =
      !locked && !held &&
      (state->branch == branch || impl_->network.set_junction(n, branch, simulation::kNoHolder));
  // Built after the attempt so that it reports the resulting branch, under the node number the
  // client sent.
  net::Bytes answer = make_junction(node, state->branch, locked);
  if (thrown) return broadcast(answer);
  send_to_player(sender, std::move(answer));
  // With neither lock nor route in the way, only a failed set_junction is left as the cause.
  const std::string reason = locked ? " (locked)"
                             : held ? " (on train " + std::to_string(*holder) + "'s route)"
                                    : " (occupied)";
  impl_->log("junction " + std::to_string(n) + " refused to " + nick_for_log(sender.nick) + reason);
}

// handle_game_message calls this before fits_layout, so each case has to check its own body. False
// means an unreadable body or a foreign tag; a request that was read but refused still returns
// true.
bool GameServer::handle_console_request(Player& sender, std::uint16_t tag, net::ByteView body) {
  if (tag == net::tag::kConsoleCommand) {
    net::Reader r(body);
    const std::u16string command = r.text32();
    if (!r.ok()) return false;
    const std::string line = net::utf16_to_utf8(command);
    const std::string reply =
        console_command_hook ? console_command_hook(line) : "this server takes no commands";
    impl_->next_console_state = 0;
    send_to_player(sender, make_console_reply(reply));
    impl_->log(nick_for_log(sender.nick) + "> " + nick_for_log(command));
    return true;
  }
  if (tag == net::tag::kRouteLeft) {
    net::Reader r(body);
    const std::uint32_t train = r.u32();
    const float metres = r.f32();
    const std::uint8_t flag = r.u8();
    // A length that is no number would lay a route of no sense.
    if (!r.ok() || !std::isfinite(metres)) return false;
    std::string text;
    // The sign picks the action: -1 cancels the train's route, while 0 or 250 lays one ahead. Only
    // the lowest bit of the flag counts, so 3 acts like 1.
    const bool done = metres < 0 ? cancel_route(train, text) : lay_route_ahead(train, metres, flag & 1, text);
    impl_->next_console_state = 0;
    if (done) return true;
    // A failed cancel is only logged; the console gets an error reply just for a failed lay.
    if (metres >= 0) send_to_player(sender, make_error_reply(text));
    impl_->log(nick_for_log(sender.nick) + ": " + text);
    return true;
  }
  if (tag == net::tag::kJunction) {
    net::Reader r(body);
    const std::uint32_t node = r.u32();
    const std::uint32_t branch = r.u32();
    if (!r.ok()) return false;
    std::string error;
    // Shifts the node from wire to track numbering, as for players.
    if (!set_junction(node + 1, branch, std::nullopt, error)) send_to_player(sender, make_error_reply(error));
    return true;
  }
  if (tag == net::tag::kConsolePlace) {
    // A body that does not decode ends here, before the hook runs.
    const auto request = net::decode_console_place(body);
    if (!request) return false;
    const std::string reply =
        console_place_hook ? console_place_hook(*request) : "this server takes no consists";
    impl_->next_console_state = 0;
    send_to_player(sender, make_console_reply(reply));
    impl_->log(nick_for_log(sender.nick) + "> place " + nick_for_log(request->consist) + " (" +
               std::to_string(request->cars.size()) + " cars)");
    return true;
  }
  return false;
}

}  // namespace tarvelo::server

// Construction, connections, the login and flood control.

#include "tarvelo/server/game_server.h"

#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/signals/signal_items.h"
#include "tarvelo/simulation/signals/signal_system.h"

namespace tarvelo::server {
namespace {

// Ties transport connections to player records and decides who may stay. A login passes a chain of
// checks and then binds connection and player by two links, connection_players and
// Player::connection, which must be kept in agreement. Messages are counted against flood limits
// afterwards, and on_disconnect undoes the binding. A record can outlive its connection, marked by
// connection 0, so that a later login with the same nick takes up the same id and trains. The
// sending helpers skip players without a connection, and broadcasts also skip those not in the
// game.
bool is_sound_tag(std::uint16_t tag) {
  return tag == net::tag::kSoundTrigger || tag == net::tag::kSoundState || tag == net::tag::kSoundValues;
}

// Players of one address beyond this are refused: each holds a queue of everything the game sends.
constexpr std::size_t kMostPlayersPerAddress = 64;

// The address without its port.
std::string_view host_of(std::string_view address) {
  // The result is a view into the caller's text and holds only as long as that does. "host:4000"
  // gives "host"; text without a colon comes back whole.
  const std::size_t colon = address.rfind(':');
  return colon == std::string_view::npos ? address : address.substr(0, colon);
}

bool local_address(std::string_view address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

// A nick is shown on every screen, in the log and typed at the console to kick its player: control
// characters, quotes, NUL and halves of a surrogate pair would break each of these.
bool printable_nick(std::u16string_view nick) {
  for (std::size_t i = 0; i < nick.size(); ++i) {
    const char16_t c = nick[i];
    // Beyond the controls and quotes, U+FEFF is the invisible byte order mark, and U+2028 and
    // U+2029 separate lines and paragraphs.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == u'"' || c == u'\'' || c == 0xFEFF ||
        (c >= 0x2028 && c <= 0x2029))
      return false;
    // A high half must be followed by a low one, and the extra step keeps that low half from being
    // judged alone. D83D DE00 passes as one pair; D83D at the end, or DE00 by itself, is refused.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= nick.size() || nick[i + 1] < 0xDC00 || nick[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

net::Bytes login_answer(const ServerOptions& o) {
  net::LoginReply reply;
  reply.protocol = kProtocolVersion;
  reply.description = o.description;
  reply.season = o.season;
  reply.weather = o.weather;
  reply.route = net::utf8_to_utf16(o.route);
  reply.track_nodes = o.track_nodes;
  reply.track_items = o.track_items;
  reply.substations = o.substations;
  reply.electrosections = o.electrosections;
  return net::encode_login_reply(reply);
}

}  // namespace

// A season outside 0 to 3 is shown as summer instead of being read past the end of the array.
std::u16string describe_server(std::string_view route, std::uint8_t season) {
  static constexpr const char16_t* kSeasons[] = {u"Весна", u"Лето", u"Осень", u"Зима"};
  return u"Маршрут: " + net::utf8_to_utf16(route) + u"\r\nСезон: " +
         (season < 4 ? kSeasons[season] : u"Лето");
}

// Works on UTF-8 bytes, so letters beyond ASCII pass unchanged. The backslash is doubled to keep
// escapes unambiguous: a line feed becomes \x0A, while the same four characters typed in a nick
// become \\x0A.
std::string nick_for_log(std::u16string_view nick) {
  std::string out;
  for (const unsigned char c : net::utf16_to_utf8(nick)) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

GameServer::GameServer(Transport& transport, ServerOptions options, simulation::TrackNetwork& network,
                       simulation::SignalSystem* signals)
    : impl_(new Impl(network, signals)), transport_(transport), options_(std::move(options)) {
  time_of_day_ = options_.time_of_day;
  if (!signals) return;
  // Signals that look back for player trains ask the game which trains those are.
  signals->set_second_callback([impl = impl_.get()](const simulation::Train& train) {
    // A train is recognised by the address of its simulated object, so one that no entry here owns
    // counts as not a player's.
    for (const auto& [id, entry] : impl->trains)
      if (entry.train.get() == &train) return entry.record.kind == 1;
    return false;
  });
  // One step without trains, so that every head shows its first aspect before anyone asks.
  signals->step({}, 0.05);
  for (const simulation::SignalItemState& s : simulation::signal_item_states(*signals))
    impl_->last_signal_states.push_back({s, 1.0f});
}

GameServer::~GameServer() {
  // The route's signal system outlives the game; its callback must not reach a freed game.
  if (impl_->signals) impl_->signals->set_second_callback(nullptr);
}

// Swapping empties the log as it hands the lines over, so each line is delivered once.
std::vector<std::string> GameServer::take_log() {
  std::vector<std::string> out;
  out.swap(impl_->log_lines);
  return out;
}

void GameServer::on_connect(std::uint32_t connection, const std::string& address) {
  // This starts the login clock: update() disconnects a connection still listed here after
  // login_time_limit seconds. The time is that of the last tick.
  impl_->pending[connection] = {address, impl_->now};
}

void GameServer::on_disconnect(std::uint32_t connection) {
  impl_->pending.erase(connection);
  impl_->flooded.erase(connection);
  const auto it = impl_->connection_players.find(connection);
  // A connection that never logged in, or whose player was taken over by a newer login, has no
  // entry here, and its close must leave the players alone.
  if (it == impl_->connection_players.end()) return;
  const auto p = impl_->players.find(it->second);
  impl_->connection_players.erase(it);
  if (p == impl_->players.end() || p->second.connection != connection) return;
  Player& player = p->second;
  impl_->log("user " + nick_for_log(player.nick) + " left");
  // Cleared before the broadcasts below, so that they no longer go to the closed connection.
  player.connection = 0;
  player.in_game = false;
  player.last_position.reset();
  // The driver is gone: his moving trains stop where they were last reported.
  for (auto& [id, train] : impl_->trains) {
    if (train.owner != player.id || train.record.stands || !train.record.position) continue;
    // Standing also takes the train out of dead reckoning, and standing_since starts the clock by
    // which rest_trains lowers its state.
    train.record.stands = true;
    train.record.position->speed = train.record.position->motion = 0;
    train.standing_since = impl_->now;
    broadcast(make_package(net::tag::kTrainStands, net::encode_u32_body(id)));
  }
  // This has to come last, because it may free the record that player refers to.
  impl_->forget_if_unneeded(player.id);
}

// The code is sent ahead of the disconnect; the reason in words goes to the log only.
void GameServer::refuse(std::uint32_t connection, std::uint16_t code, const std::string& address,
                        const std::string& reason) {
  transport_.send(connection, make_code_reply(code));
  transport_.disconnect(connection);
  impl_->log(address + ": refused (" + reason + ")");
}

// Every refusal returns before a player record or a binding is touched, so a failed login leaves
// an existing player of that nick as he was.
void GameServer::handle_login(std::uint32_t connection, std::uint16_t tag, net::ByteView body,
                              const std::string& address) {
  if (tag != kConsoleLogin && tag != net::tag::kLogin)
    return refuse(connection, kNotALogin, address, "not a login");
  const bool console = tag == kConsoleLogin;
  const std::optional<net::LoginRequest> request = net::decode_login(body);
  if (!request) return refuse(connection, kDropBad, address, "a short login");
  if (request->protocol != kProtocolVersion)
    return refuse(connection, kBadVersion, address, "protocol " + std::to_string(request->protocol));
  const std::u16string& nick = request->nickname;
  // The size counts UTF-16 units, so a character made of a surrogate pair uses two of the 15.
  if (nick.empty() || nick.size() > 15) {
    transport_.disconnect(connection);
    impl_->log(address + ": refused (a nickname of " + std::to_string(nick.size()) + " characters)");
    return;
  }
  if (!printable_nick(nick)) {
    transport_.disconnect(connection);
    impl_->log(address + ": refused (a nickname with a character that cannot be shown)");
    return;
  }
  if (console) {
    if (!options_.admit_consoles)
      return refuse(connection, kNotAdmitted, address, "a dispatcher console: not taken yet");
    const std::string utf8 = net::utf16_to_utf8(nick);
    // Either is enough for a console: a local address or a listed nick. The nicks are compared as
    // UTF-8, the form used in the options.
    bool dispatcher = local_address(address);
    for (const std::string& d : options_.dispatcher_nicks) dispatcher = dispatcher || d == utf8;
    if (!dispatcher)
      return refuse(connection, kNotAdmitted, address, "a console that is not a dispatcher (--dispatcher)");
  }
  Player* player = find_player_by_nick(nick);
  // A live connection of the other kind keeps the nick; one of the same kind is taken over below.
  if (player && player->console != console && player->connection != 0)
    return refuse(connection, kNickBusy, address, "the nick is taken");
  // A takeover replaces a connection and adds none, so it is not counted. A player coming back
  // without one counts like a new one: with 63 connected from his host he gets in, with 64 he does
  // not.
  if (!player || player->connection == 0) {
    std::size_t same_host = 0;
    for (const auto& [id, p] : impl_->players)
      same_host += p.connection != 0 && host_of(p.address) == host_of(address);
    if (same_host >= kMostPlayersPerAddress)
      return refuse(connection, kNotAdmitted, address,
                    "more than " + std::to_string(kMostPlayersPerAddress) + " players from one address");
  }
  if (player && player->connection != 0) {
    // No credential travels: the nick alone lets a player whose connection broke come back.
    impl_->connection_players.erase(player->connection);
    // The old binding is already gone at this point, so the close of this connection finds no
    // player in on_disconnect and cannot log the returned one out.
    transport_.disconnect(player->connection);
  }
  if (!player) {
    // Only an unknown nick counts as new. A player whose record was kept gets in even while new
    // ones are not admitted, and consoles are exempt.
    if (!console && !options_.admit_new_players)
      return refuse(connection, kNotAdmitted, address, "no new players");
    const std::uint32_t id = impl_->next_player_id++;
    player = &impl_->players[id];
    player->id = id;
    player->nick = nick;
  }
  player->connection = connection;
  player->address = address;
  // Reset for a returning player too, so that broadcasts pass him over until he is in the game
  // again.
  player->in_game = false;
  player->console = console;
  impl_->connection_players[connection] = player->id;
  transport_.send(connection, login_answer(options_));
  impl_->log(std::string(console ? "dispatcher " : "user ") + nick_for_log(nick) + " (" +
             std::to_string(player->id) + ") logged in from " + address);
  if (console) return;
  // Trains keep their owner's id while he is away, so a returning driver is assigned each of his
  // again.
  for (const auto& [id, train] : impl_->trains)
    if (train.owner == player->id)
      send_to_player(*player,
                     make_train_assign(id, true, train.number, train.record.train_class, train.record.kind));
}

// Counts messages, sounds and bytes in a fixed window, which restarts with the first message that
// comes kFloodWindow or more after its start. Reaching a limit exactly is still allowed. After
// false the message must not be handled.
bool GameServer::check_flood(Player& player, std::uint16_t tag, std::size_t body_size) {
  if (impl_->now - player.flood_window_start >= kFloodWindow) {
    player.flood_window_start = impl_->now;
    player.flood_messages = player.flood_sounds = 0;
    player.flood_bytes = 0;
  }
  ++player.flood_messages;
  if (is_sound_tag(tag)) ++player.flood_sounds;
  // The 6 added to each body lets even empty messages use up the byte limit.
  player.flood_bytes += body_size + 6;
  const bool too_much = player.flood_bytes > kFloodBytes;
  if (player.flood_messages <= kFloodMessages && player.flood_sounds <= kFloodSounds && !too_much)
    return true;
  transport_.send(player.connection, make_code_reply(kFlooding));
  transport_.disconnect(player.connection);
  // The player stays bound, so that the close leaves like any other and stands the trains;
  // until then the connection's messages are neither counted nor handled.
  impl_->flooded.insert(player.connection);
  impl_->log("user " + nick_for_log(player.nick) + " flooded: dropped" +
             (too_much ? " (more than " + std::to_string(kFloodBytes >> 20) + " MiB in " +
                             std::to_string(static_cast<int>(kFloodWindow)) + " s)"
                       : ""));
  player.in_game = false;
  return false;
}

// Case matters, and records of absent players match too, so callers look at connection as well.
Player* GameServer::find_player_by_nick(std::u16string_view nick) {
  for (auto& [id, p] : impl_->players)
    if (p.nick == nick) return &p;
  return nullptr;
}

Player* GameServer::find_player_by_connection(std::uint32_t connection) {
  const auto it = impl_->connection_players.find(connection);
  if (it == impl_->connection_players.end()) return nullptr;
  const auto p = impl_->players.find(it->second);
  return p == impl_->players.end() ? nullptr : &p->second;
}

void GameServer::send_to_player(const Player& player, net::Bytes bytes) {
  if (player.connection != 0) transport_.send(player.connection, std::move(bytes));
}

void GameServer::broadcast(const net::Bytes& bytes) {
  for (const auto& [id, p] : impl_->players)
    if (p.in_game && p.connection != 0) transport_.send(p.connection, bytes);
}

void GameServer::broadcast_except(const net::Bytes& bytes, std::uint32_t player_id) {
  for (const auto& [id, p] : impl_->players)
    if (id != player_id && p.in_game && p.connection != 0) transport_.send(p.connection, bytes);
}

}  // namespace tarvelo::server

/*
 * Runs the server process from its arguments to its exit code. run_server reads the options, loads
 * the route, opens the port, connects the console hooks to the game and stays in tick_loop until a
 * stop. Network events, console lines and game updates are handled one after another on that one
 * thread, while a detached thread reads standard input into a queue guarded by a mutex. Signals
 * only set a flag that the loop checks once per pass.
 */
#include "tarvelo/server/server_program.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/server/console_commands.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/option_texts.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/server/tcp_server.h"
#include "tarvelo/server/train_placing.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {

// Nothing here clears it again, so once it is set, a later tick_loop in the same process ends
// before its first pass.
std::atomic<bool> stop_requested{false};

// A signal handler may do very little: storing to a lock-free atomic is allowed, while logging or
// taking a lock is not.
void request_stop(int) { stop_requested.store(true); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(20);

struct Options {
  std::string route;
  std::filesystem::path root = std::filesystem::current_path();
  std::uint16_t port = 800;
  std::uint8_t season = 1;
  std::uint8_t weather = 0;
  // Seconds since midnight: 43200 is noon.
  double time_of_day = 43200;
  bool admit = true;
  // Negative means no time limit; 0 ends the loop before its first tick.
  double run = -1;
  std::vector<std::string> commands;
  std::vector<std::string> dispatchers;
};

}  // namespace

// Usage that was asked for goes to standard output with result 0; after bad arguments it goes to
// standard error with result 2.
int server_usage(bool asked) {
  const std::string indent(22, ' ');
  std::ostream& out = asked ? std::cout : std::cerr;
  out << "usage: tarvelo-server --route <folder> [--root <RTS installation>] [--port 800]\n"
      << indent << "[--season spring|summer|autumn|winter] [--weather clear|snow|rain] [--time HH:MM]\n"
      << indent << "[--no-admit] [--run <seconds>] [--command \"<line>\"]... [--dispatcher <nick>]...\n"
      << "  --port      800 by default, as the players' simulators expect; a port below 1024 needs\n"
      << "              root's privileges on Linux: give 8000 (players then join HOST:8000)\n"
      << "  --run       stop after so many seconds (tests); --command runs a console line at start\n"
      << "  --dispatcher takes dispatcher consoles: any nick from this computer, from elsewhere\n"
      << "              only a nick given with it\n"
      << "  players get their trains from the dispatcher at the server's console\n"
      << std::flush;
  return asked ? 0 : 2;
}

namespace {

// As the standard conversion reads it, but a value that is no number or out of range is refused.
std::optional<std::uint16_t> parse_port(const std::string& text) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good port.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0 || v < 0 || v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

// A negative number is accepted and means no limit, like the default.
std::optional<double> parse_seconds(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return v;
}

// An unknown option, a missing value or a refused value gives nullopt for the whole line. When an
// option is repeated the last value counts, except that commands and dispatchers add up.
std::optional<Options> read_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-admit") {
      o.admit = false;
      continue;
    }
    const bool valued = a == "--route" || a == "--root" || a == "--port" || a == "--season" ||
                        a == "--weather" || a == "--time" || a == "--run" || a == "--command" ||
                        a == "--dispatcher";
    if (!valued || i + 1 >= args.size()) return std::nullopt;
    // The next argument is taken as the value whatever it looks like: "--route --port" sets the
    // route to "--port".
    const std::string& v = args[++i];
    if (a == "--route") {
      o.route = v;
    } else if (a == "--root") {
      try {
        o.root = core::utf8_to_path(v);
      } catch (const core::Utf8ConversionError&) {
        return std::nullopt;
      }
    } else if (a == "--port") {
      const auto p = parse_port(v);
      if (!p) return std::nullopt;
      o.port = *p;
    } else if (a == "--season") {
      const auto s = parse_season(v);
      if (!s) return std::nullopt;
      o.season = *s;
    } else if (a == "--weather") {
      const auto w = parse_weather(v);
      if (!w) return std::nullopt;
      o.weather = *w;
    } else if (a == "--time") {
      const auto t = parse_time_of_day(v);
      if (!t) return std::nullopt;
      o.time_of_day = *t;
    } else if (a == "--run") {
      const auto r = parse_seconds(v);
      if (!r) return std::nullopt;
      o.run = *r;
    } else if (a == "--dispatcher") {
      // A nick is compared with the login's as UTF-8; an empty one could never match.
      if (v.empty() || !core::is_valid_utf8(v)) return std::nullopt;
      o.dispatchers.push_back(v);
    } else {
      // Only --command is left here, since the check of valued has turned unknown options away; a
      // new valued option needs its own branch above.
      o.commands.push_back(v);
    }
  }
  if (o.route.empty()) return std::nullopt;
  return o;
}

// A root given on the command line is UTF-8; the working folder taken by default may not be, and
// is then named by its bytes.
std::string root_text(const std::filesystem::path& root) {
  try {
    return core::to_generic_utf8(root);
  } catch (const core::Utf8ConversionError&) {
    return root.native();
  }
}

// Flushed per line, so that output sent to a pipe or a file appears at once.
void print_line(const std::string& text) { std::cout << text << '\n' << std::flush; }

void print_reply(const std::string& reply) {
  if (reply.empty()) return;
  std::cout << reply;
  if (reply.back() != '\n') std::cout << '\n';
  std::cout << std::flush;
}

void print_log(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  print_line(std::string(stamp) + " " + line);
}

std::string route_line(const ServerRoute& r, double seconds) {
  std::ostringstream s;
  s << "route " << r.folder_name << " (RouteID " << r.route_id << "): " << r.track_nodes << " track nodes, "
    << r.track_items << " track items, " << r.substations << " substations, " << r.electrosections
    << " electrosections; "
    << (r.signals ? std::to_string(r.signals->heads.size()) + " signal heads" : std::string("no signals"))
    << ", " << r.paths.size() << " paths; " << seconds << " s";
  return s.str();
}

// Reading blocks, hence a thread of its own. At the end of the input the thread ends and the
// server runs on without a console.
void console_reader(ConsoleQueue& queue) {
  for (std::string line; std::getline(std::cin, line);) {
    // Input with Windows line ends leaves a carriage return, which would become part of the
    // command's last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Locked only after a line has arrived, so the tick never waits for someone typing.
    std::lock_guard lock(queue.mutex);
    queue.lines.push_back(line);
  }
}

void install_stop_handlers() {
  // The reset applies to each signal separately: after a SIGINT, the first SIGTERM still only sets
  // the flag.
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  // A second interrupt meets the default action.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The order within a pass matters: events and console lines come before the update, which then
// sees their effects, and the flush comes last so that whatever these steps queued goes out in the
// same pass.
void tick_loop(const Options& o, TcpServer& transport, GameServer& game, ServerRoute& route,
               ConsoleQueue& queue) {
  const Clock::time_point start = Clock::now();
  bool quit = false;
  while (!quit && !stop_requested.load()) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (o.run >= 0 && now >= o.run) break;
    for (TransportEvent& e : transport.poll()) {
      if (e.kind == TransportEvent::kOpened)
        game.on_connect(e.connection, e.peer_address);
      else if (e.kind == TransportEvent::kMessage)
        game.on_message(e.connection, e.tag, e.body);
      else
        game.on_disconnect(e.connection);
    }
    std::vector<std::string> lines;
    {
      // The swap keeps the lock short, so a slow command does not hold up the reader thread.
      std::lock_guard lock(queue.mutex);
      lines.swap(queue.lines);
    }
    // A command that sets quit does not cut the pass short: the remaining lines, the update, the
    // flush and the logs still run.
    for (const std::string& line : lines) print_reply(run_console_line(game, route, line, quit));
    game.update(now);
    transport.flush();
    for (const std::string& line : transport.take_log()) print_log(line);
    for (const std::string& line : game.take_log()) print_log(line);
    // The pause counts from the end of the work: a pass that takes 5 ms is followed by the next
    // about 25 ms after it began. Time does not drift, as now is read from the clock.
    std::this_thread::sleep_until(Clock::now() + kTick);
  }
}

}  // namespace

// Returns 2 for bad arguments, 1 when the route does not load or the port does not open, and 0
// after a normal stop.
int run_server(const std::vector<std::string>& args) {
  const std::optional<Options> options = read_options(args);
  if (!options) return server_usage();
  const Options& o = *options;
  print_line("tarvelo server " + std::string(core::version_string()) + ": loading " + o.route + " from " +
             root_text(o.root));
  const Clock::time_point load_start = Clock::now();
  std::string error;
  std::unique_ptr<ServerRoute> route = load_route(o.root, o.route, error);
  if (!route) {
    std::cerr << "error: " << error << '\n';
    return 1;
  }
  for (const std::string& note : route->notes) print_line("note: " + note);
  print_line(route_line(*route, std::chrono::duration<double>(Clock::now() - load_start).count()));

  auto transport = std::make_unique<TcpServer>();
  if (!transport->start(o.port, error, false)) {
    std::cerr << "error: " << error << '\n';
    return 1;
  }
  ServerOptions game_options;
  game_options.route = core::to_lower_utf8(route->route_id);
  game_options.description = describe_server(route->route_id, o.season);
  game_options.season = o.season;
  game_options.weather = o.weather;
  game_options.track_nodes = route->track_nodes;
  game_options.track_items = route->track_items;
  game_options.substations = route->substations;
  game_options.electrosections = route->electrosections;
  game_options.time_of_day = o.time_of_day;
  game_options.admit_new_players = o.admit;
  // A single --dispatcher is enough to admit consoles; without one they stay off.
  game_options.admit_consoles = !o.dispatchers.empty();
  game_options.dispatcher_nicks = o.dispatchers;
  auto game = std::make_unique<GameServer>(*transport, std::move(game_options), *route->network,
                                           route->signals.get());
  // Both hooks hold references to the game and the route, so neither may be replaced or freed
  // while a hook can still be called.
  game->console_command_hook = [&game = *game, &r = *route](const std::string& line) {
    return run_remote_console_line(game, r, line);
  };
  game->console_place_hook = [&game = *game, &r = *route](const net::ConsolePlace& request) {
    return console_add_train(game, r, request);
  };
  print_line("listening on port " + std::to_string(transport->port()) +
             "; type \"help\" for the dispatcher's commands");
  // Installed only after loading, so an interrupt during a long load still ends the process at
  // once.
  install_stop_handlers();
  // Never freed: the reader thread is not joined and may still append while the process exits.
  static ConsoleQueue& queue = *new ConsoleQueue;
  {
    std::lock_guard lock(queue.mutex);
    // Filled before the reader thread starts, so that the --command lines run ahead of anything
    // typed.
    queue.lines = o.commands;
  }
  std::thread(console_reader, std::ref(queue)).detach();

  tick_loop(o, *transport, *game, *route, queue);

  print_line("server stopped");
  // The game was given references to the transport and the route's network, so it is destroyed
  // before either of them.
  transport->stop();
  game.reset();
  transport.reset();
  route.reset();
  return 0;
}

}  // namespace tarvelo::server

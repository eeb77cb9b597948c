/*
 * Logs in to a server and collects the world it sends, reporting each stage as a "status:" line on
 * stdout. connect_to_server comes first; SessionJoin then moves from waiting through asked and
 * gathering to done, or to failed. Its poll handles what has arrived and returns, so a window can
 * call it every frame, while join_session loops over it for a start without a window. The world is
 * kept as one run of bytes, and later messages are handed over separately.
 */
#include "tarvelo/viewer/shell/network/network_start.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "tarvelo/core/utf8.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/viewer/shell/network/server_texts.h"

namespace tarvelo::viewer {

namespace {

constexpr std::uint16_t kNickBusy = 0x4701;
constexpr std::uint16_t kNotAdmitted = 0x4702;
// Compared with the tag of a message in poll, unlike its neighbours, which are compared with the
// refusal code of a login.
constexpr std::uint16_t kSnapshotAgain = 0x4703;
constexpr std::uint16_t kBadVersion = 0x4705;
constexpr int kReplyTimeoutMs = 10000;

// The remark completes the line on stderr for a person; the word goes into the status line.
struct Refusal {
  std::string remark;
  std::string word;
};

Refusal refusal_of(const net::ConnectResult& result, bool console) {
  // Zero means the server gave no refusal code, which is reported as not reachable.
  if (result.refusal == 0) return {"", "unreachable"};
  switch (result.refusal) {
    case kNickBusy:
      return {" (the nickname is in use)", "refused nick"};
    case kNotAdmitted:
      // The same code has two meanings: for a console the nickname is not a dispatcher, for a
      // player the server is full.
      if (console)
        return {" (not a dispatcher on this server: --dispatcher <nick> there)", "refused console"};
      return {" (the server takes no new players)", "refused full"};
    case kBadVersion:
      return {" (not protocol 101)", "refused version"};
    default: {
      char remark[32], word[32];
      // The remark and the word write an unknown code differently: 0x1a reads "0x1a" here and
      // "0x001A" in the status word.
      std::snprintf(remark, sizeof remark, " (code 0x%x)", unsigned(result.refusal));
      std::snprintf(word, sizeof word, "refused 0x%04X", unsigned(result.refusal));
      return {remark, word};
    }
  }
}

// Writes a head of six bytes, then the body. The tag and the total length are stored low byte
// first, and the total includes the head: tag 0x1234 with 10 bytes of body gives 34 12 10 00 00
// 00.
void append_package(std::vector<std::uint8_t>& out, const net::Message& message) {
  const auto total = static_cast<std::uint32_t>(message.body.size() + 6);
  const std::uint8_t head[6] = {std::uint8_t(message.tag), std::uint8_t(message.tag >> 8),
                                std::uint8_t(total),       std::uint8_t(total >> 8),
                                std::uint8_t(total >> 16), std::uint8_t(total >> 24)};
  out.insert(out.end(), head, head + 6);
  out.insert(out.end(), message.body.begin(), message.body.end());
}

// Only whole mebibytes are shortened: 67108864 gives "64 MiB", 1572864 stays "1572864 bytes".
std::string size_text(std::size_t bytes) {
  if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string number_text(double value) {
  char text[32];
  // %g leaves out trailing zeros, so 30.0 prints as "30" and 2.5 as "2.5".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The request is a kSnapshot message without a body; the server's own kSnapshot message later
// marks the end of the world.
bool ask_for_world(net::RtsConnection& connection) {
  write_status("loading");
  return connection.send(net::tag::kSnapshot, {});
}

}  // namespace

void write_status(std::string_view word) {
  // Pushes out earlier error text first, so that it comes before the status line where both
  // streams share an output.
  std::fflush(stderr);
  std::printf("status: %.*s\n", int(word.size()), word.data());
  // A program reading the status through a pipe would otherwise get it only when the buffer fills.
  std::fflush(stdout);
}

// Blocks until the server answers or the timeout passes. On failure the reason is on stderr and in
// the status, and the result is empty.
std::optional<net::LoginReply> connect_to_server(net::RtsConnection& connection, std::string_view server,
                                                 std::string_view nickname, bool console) {
  const std::string shown(server);
  write_status("connecting " + shown);
  const net::ConnectResult result =
      connection.connect(server, net::utf8_to_utf16(nickname), kReplyTimeoutMs, console);
  if (!result.reply) {
    const Refusal refusal = refusal_of(result, console);
    std::fprintf(stderr, "Server %s: %s%s\n", shown.c_str(), result.error.c_str(), refusal.remark.c_str());
    write_status(refusal.word);
    return std::nullopt;
  }
  const net::LoginReply& reply = *result.reply;
  std::printf("net: logged in to %s as %.*s; route %s; season %u, weather %u; %s\n", shown.c_str(),
              int(nickname.size()), nickname.data(),
              printable_server_text(core::utf16_to_utf8(reply.route)).c_str(), unsigned(reply.season),
              unsigned(reply.weather), printable_server_text(core::utf16_to_utf8(reply.description)).c_str());
  std::fflush(stdout);
  return reply;
}

// The time limit counts from here, not from the first poll.
SessionJoin::SessionJoin(net::RtsConnection& connection, std::string_view server, std::string_view nickname,
                         std::string_view route, bool console, const JoinLimits& limits)
    : connection_(connection), server_(server), limits_(limits), start_(std::chrono::steady_clock::now()) {
  // A console needs no train, so it asks for the world at once and skips the waiting state.
  if (console) {
    std::puts("net: the dispatcher's console; asking for the world");
    ask_for_world(connection_);
    state_ = JoinStep::asked;
  } else {
    std::printf("net: waiting for a train: assign one to %.*s on the dispatcher console\n",
                int(nickname.size()), nickname.data());
    write_status("waiting " + printable_server_text(route));
  }
  std::fflush(stdout);
}

JoinStep SessionJoin::fail(const std::string& line, std::string_view word) {
  std::fprintf(stderr, "Server %s%s\n", server_.c_str(), line.c_str());
  write_status(word);
  return state_ = JoinStep::failed;
}

JoinStep SessionJoin::poll() {
  // A finished join takes nothing more from the connection, so later messages stay there for the
  // next reader.
  if (state_ == JoinStep::done || state_ == JoinStep::failed) return state_;
  std::vector<net::Message> messages = connection_.take_messages();
  for (net::Message& message : messages) {
    // One batch can hold the end of the world and messages after it; these are kept in order for
    // the scene.
    if (state_ == JoinStep::done) {
      leftovers_.push_back(std::move(message));
      continue;
    }
    if (message.tag == net::tag::kServerDown) return fail(" closed the connection", "closed");
    if (state_ == JoinStep::waiting) {
      if (message.tag != net::tag::kTrainAssign) continue;
      const std::optional<net::TrainAssign> assign = net::decode_train_assign(net::view_of(message.body));
      // Trains given to other players are announced too; only our own ends the wait.
      if (!assign || !assign->assignment.yours) continue;
      std::printf("net: train %u assigned; asking for the world\n", unsigned(assign->train));
      std::fflush(stdout);
      ask_for_world(connection_);
      state_ = JoinStep::asked;
      continue;
    }
    if (message.tag == kSnapshotAgain) return fail(" will not send the world (0x4703)", "no-world");
    // A kLogin message with an empty body opens the world. It is stored as well, since the code
    // below runs on for it; what came between the request and this message is skipped.
    if (message.tag == net::tag::kLogin && message.body.empty()) state_ = JoinStep::gathering;
    if (state_ != JoinStep::gathering) continue;
    // The bound holds before the bytes are kept: a server cannot make the start hold more.
    if (message.body.size() + 6 > limits_.max_world_bytes - std::min(world_.size(), limits_.max_world_bytes))
      return fail(": the world is larger than " + size_text(limits_.max_world_bytes), "no-world");
    // The 6 in the check is the head added here, so world_ stays within the limit: with 90 of 100
    // bytes used, a body of 4 fits and one of 5 fails.
    append_package(world_, message);
    // The closing message is already part of world_ at this point.
    if (message.tag == net::tag::kSnapshot) state_ = JoinStep::done;
  }
  // Checked before the time, so a world completed in the last poll still counts.
  if (state_ == JoinStep::done) return state_;
  if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() >
      limits_.give_up_seconds)
    return fail(": no train assigned in " + number_text(limits_.give_up_seconds / 60) + " minutes",
                "timeout");
  return state_;
}

// Blocks until the join ends. On success the later messages are appended to leftovers and the
// world is returned; on failure leftovers is untouched and the result is empty.
std::optional<std::vector<std::uint8_t>> join_session(net::RtsConnection& connection, std::string_view server,
                                                      std::string_view nickname, std::string_view route,
                                                      std::vector<net::Message>& leftovers, bool console,
                                                      const JoinLimits& limits) {
  SessionJoin join(connection, server, nickname, route, console, limits);
  for (;;) {
    const JoinStep step = join.poll();
    const auto polled = std::chrono::steady_clock::now();
    if (step == JoinStep::failed) return std::nullopt;
    if (step == JoinStep::done) {
      for (net::Message& message : join.take_leftovers()) leftovers.push_back(std::move(message));
      return join.take_world();
    }
    // Leaves 20 ms between polls so that a long wait does not keep a processor core busy.
    std::this_thread::sleep_until(polled + std::chrono::milliseconds(20));
  }
}

}  // namespace tarvelo::viewer

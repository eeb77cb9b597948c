// Every message the server sends, applied to the local world; train messages go on to their file.
#include <cmath>
#include <cstdio>

#include "net_client_impl.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// Turns one server message into a change of the client's own state, the track, the signals or the
// train view. A message with a body is decoded first, and one that fails to decode changes
// nothing. Car messages share one lookup that finds only remote trains standing on the local
// track. Console lines and notices gather in Impl until they are taken, signal heads wait there
// until they can be applied, and the train tags go on to apply_train_message.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

void NetClient::apply_message(const net::Message& message, simulation::TrackNetwork& network,
                              simulation::SignalSystem* signals, TrainView& view, double now) {
  Impl& s = *impl_;
  const net::ByteView body = net::view_of(message.body);
  // The remote train of a car message, when it is on the local track and has the car.
  const auto remote_car = [&](std::uint32_t train, std::uint32_t car) -> RemoteTrain* {
    // Our own trains are not searched, so a car message with one of our ids has no effect. The car
    // index counts from 0: with 5 cars, 4 is accepted and 5 is refused.
    const auto it = s.remote_trains.find(train);
    if (it == s.remote_trains.end() || it->second.local_train == 0) return nullptr;
    if (car >= it->second.record.cars.size()) return nullptr;
    return &it->second;
  };

  switch (message.tag) {
    case net::tag::kConsoleReply: {
      const auto text = net::decode_console_reply(body);
      if (!text) return;
      const std::string utf8 = core::utf16_to_utf8(*text);
      std::size_t from = 0;
      // The clamp to the size lets a last line without a newline through, and from then passes the
      // size and ends the loop. "ab\n\ncd" has size 6: "ab" is added, the empty line at 3 is
      // skipped, "cd" runs from 4 to 6, and from becomes 7.
      while (from <= utf8.size()) {
        const std::size_t end = std::min(utf8.find('\n', from), utf8.size());
        if (end > from) s.add_console_line(printable(std::string_view(utf8).substr(from, end - from)));
        from = end + 1;
      }
      // The oldest lines go, whoever added them: of 620 lines the first 120 are erased.
      if (s.console_log.size() > kConsoleReplyLines)
        s.console_log.erase(
            s.console_log.begin(),
            s.console_log.begin() + static_cast<std::ptrdiff_t>(s.console_log.size() - kConsoleReplyLines));
      return;
    }
    case net::tag::kConsoleState: {
      // A state that does not decode leaves the last good one in place.
      if (auto state = net::decode_console_state(body)) s.console_state = std::move(*state);
      return;
    }
    case net::tag::kMessage: {
      const auto text = net::decode_message(body);
      if (!text) return;
      // The result of printable, not the raw text, goes to the log, the console and the notice, so
      // all three show the same line.
      const std::string line = printable(*text);
      say("message: " + line);
      s.add_console_line(line);
      s.notices.push_back({ServerNotice::Kind::message, line});
      return;
    }
    case net::tag::kServerDown:
      // A repeated message gives no second notice.
      if (!s.server_gone) {
        s.server_gone = true;
        say("the server is gone");
        s.notices.push_back({ServerNotice::Kind::server_gone, {}});
      }
      return;
    case net::tag::kTime: {
      const auto time = net::decode_time(body);
      // Only the newest time is held; a later message overwrites one that was not taken yet.
      if (time && std::isfinite(*time)) s.server_time = *time;
      return;
    }
    case net::tag::kPause: {
      const auto paused = net::decode_pause(body);
      if (!paused) return;
      // The comparison must come before the assignment below, or no change would ever be noticed.
      // A repeated pause is logged but gives no notice.
      if (s.paused != *paused)
        s.notices.push_back({*paused ? ServerNotice::Kind::paused : ServerNotice::Kind::running, {}});
      s.paused = *paused;
      say(s.paused ? "paused" : "running");
      return;
    }
    case net::tag::kJunction: {
      const auto junction = net::decode_junction(body);
      if (!junction) return;
      // The log counts nodes from 1. The sum is made in 64 bits, so the highest 32-bit node does
      // not wrap round to 0.
      if (!simulation::apply_junction_setting(network, *junction))
        say("junction " + std::to_string(std::uint64_t{junction->node} + 1) + " branch " +
            std::to_string(junction->branch) + " does not fit");
      return;
    }
    case net::tag::kSignalHead: {
      const auto head = net::decode_signal_head(body);
      if (!head) return;
      // Both the index and a signal system are needed; without either one the head falls through
      // to the waiting list.
      if (s.signal_index_ready && signals) {
        if (!simulation::apply_signal_head(s.signal_index, *signals, *head))
          say("signal item " + std::to_string(head->signal_item) + " has no head");
        return;
      }
      // Only the newest state of each head waits: the same end, and a list no longer than the heads.
      std::erase_if(s.pending_heads, [&](const net::SignalHeadRecord& h) {
        return h.signal_item == head->signal_item && h.head == head->head;
      });
      s.pending_heads.push_back(*head);
      return;
    }
    case net::tag::kRouteLeft: {
      const auto left = net::decode_route_left(body);
      // NaN is not below 0, so without this test it would be stored as a distance.
      if (!left || !std::isfinite(left->route.metres)) return;
      // A negative distance removes the train's entry, while 0 is kept as a real value. Only the
      // lowest flag bit counts: flags 3 give rear_first, flags 2 do not.
      if (left->route.metres < 0)
        s.route_left.erase(left->train);
      else
        s.route_left[left->train] = {left->route.metres, (left->route.flags & 1u) != 0};
      return;
    }
    case net::tag::kSubstation: {
      const auto station = net::decode_substation(body);
      if (!station) return;
      // Without electrification the message is still logged, but nothing is switched.
      if (view.electrification())
        view.electrification()->set_substation_off(station->substation, (station->flags & 1u) != 0,
                                                   station->voltage);
      char volts[32];
      // %g leaves out trailing zeros, so 1500 is logged as "1500" and not "1500.000000".
      std::snprintf(volts, sizeof volts, "%g", station->voltage);
      say("substation " + std::to_string(station->substation) + ((station->flags & 1u) ? " off" : " on") +
          ", " + volts + " V");
      return;
    }
    case net::tag::kSectionSource: {
      const auto section = net::decode_section_source(body);
      if (!section) return;
      if (view.electrification())
        view.electrification()->set_section_power(section->section, section->source);
      say("section " + std::to_string(section->section) + " source " + std::to_string(section->source));
      return;
    }
    case net::tag::kPieceSupply: {
      const auto piece = net::decode_piece_supply(body);
      if (piece && view.electrification())
        view.electrification()->set_phase(piece->node, piece->piece, piece->source);
      return;
    }
    case net::tag::kPhaseVoltages: {
      const auto list = net::decode_phase_voltages(body);
      if (list && view.electrification())
        for (const net::PhaseVoltages& entry : *list)
          view.electrification()->set_substation_taps(entry.substation, entry.voltages);
      return;
    }
    case net::tag::kCarLight: {
      const auto light = net::decode_car_light(body);
      if (!light || light->light > 255) return;
      if (RemoteTrain* train = remote_car(light->train, light->car))
        view.set_remote_car_light(train->local_train, light->car, light->light, light->on ? 1 : 0);
      return;
    }
    case net::tag::kCarState: {
      const auto state = net::decode_car_state(body);
      if (!state) return;
      RemoteTrain* train = remote_car(state->train, state->car);
      if (!train) return;
      // The view gets the power state with every message; the remembered pantographs below only
      // decide whether a line is logged.
      view.set_remote_car_power(train->local_train, state->car, state->pantographs, state->running);
      // The list grows as cars report, and 255 stands for a car not heard of yet. A first message
      // for car 3 makes four entries of 255 and then fills the last one. remote_car has already
      // held the index below the number of cars, which bounds the growth.
      if (train->pantographs.size() <= state->car)
        train->pantographs.resize(std::size_t{state->car} + 1, 255);
      if (train->pantographs[state->car] != state->pantographs) {
        train->pantographs[state->car] = state->pantographs;
        say("train " + std::to_string(state->train) + " car " + std::to_string(state->car) +
            ": pantographs 0x" + hex(state->pantographs) + ", kind " + std::to_string(state->traction) +
            ", flags 0x" + hex(state->flags));
      }
      return;
    }
    case net::tag::kSoundTrigger: {
      const auto trigger = net::decode_sound_trigger(body);
      if (!trigger || trigger->kind != net::kCarSoundKind) return;
      if (RemoteTrain* train = remote_car(trigger->train, trigger->car))
        view.queue_remote_car_event(train->local_train, trigger->car, trigger->trigger);
      return;
    }
    case net::tag::kSoundValues: {
      const auto values = net::decode_sound_values(body);
      if (!values || values->kind != net::kCarSoundKind) return;
      if (RemoteTrain* train = remote_car(values->train, values->car)) {
        // Only the first eight values reach the view. copy_n checks no length, so the decoded list
        // must hold at least eight.
        std::array<float, 8> first{};
        std::copy_n(values->values.begin(), 8, first.begin());
        view.set_remote_car_variables(train->local_train, values->car, first);
      }
      return;
    }
    case net::tag::kSoundState: {
      const auto state = net::decode_sound_state(body);
      if (!state || state->kind != net::kCarSoundKind) return;
      if (RemoteTrain* train = remote_car(state->train, state->car)) {
        std::array<float, 8> first{};
        std::copy_n(state->values.begin(), 8, first.begin());
        view.set_remote_car_variables(train->local_train, state->car, first);
        // The streams keep the message's order, as only their state goes on and the place in the
        // list is all that tells them apart.
        std::vector<std::uint32_t> streams;
        streams.reserve(state->streams.size());
        for (const net::SoundStream& stream : state->streams) streams.push_back(stream.state);
        view.set_remote_car_sound_values(train->local_train, state->car, std::move(streams));
      }
      return;
    }
    case net::tag::kStateRequest: {
      const auto request = net::decode_state_request(body);
      // Other kinds of request are dropped. An answer left waiting in state_answers goes out later
      // from send_car_looks.
      if (request && request->kind == net::kTrainStateRequest) answer_state_request(request->train, view);
      return;
    }
    case net::tag::kTrainAssign:
    case net::tag::kTrainRemove:
    case net::tag::kTrainPos:
    case net::tag::kTrainPosForced:
    case net::tag::kTrainInfo:
    case net::tag::kTrainStands:
    case net::tag::kTrainAdd:
    case net::tag::kUncouple:
    case net::tag::kCouple:
    case net::tag::kTrainId:
      // The only use of now in this method; the other cases do not depend on the clock.
      apply_train_message(message, network, view, now);
      return;
    default:
      // A tag without a case is counted and otherwise ignored, so an unknown message does not
      // disturb the game.
      ++s.left_counts[message.tag];
      return;
  }
}

}  // namespace tarvelo::viewer

// Our codec against the independent Python one: its bodies decode to its values, our encoders
// write those values to its bytes, and prefixes or longer bodies are refused as the rules say.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "python_cases.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {
namespace {

using testing::from_hex;
using testing::python_cases;

// The value tokens of the Python coder.
class Tokens {
 public:
  // The 64-bit parameter takes unsigned 32-bit values, bools and negative numbers without changing
  // them; true prints as 1.
  void u(std::int64_t v) { add(std::to_string(v)); }
  // Floats are compared by their bits, not by printed decimals, so the last bit counts and 0
  // differs from -0. 1.0f gives f3f800000.
  void f(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    char s[16];
    std::snprintf(s, sizeof s, "f%08" PRIx32, bits);
    add(s);
  }
  void d(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    char s[24];
    std::snprintf(s, sizeof s, "d%016" PRIx64, bits);
    add(s);
  }
  // Units are joined by dots, so a text with blanks is still one token: u"ab" gives t0061.0062 and
  // an empty text a bare t.
  void t(std::u16string_view text) {
    std::string s = "t";
    for (std::size_t i = 0; i < text.size(); ++i) {
      char unit[8];
      std::snprintf(unit, sizeof unit, i ? ".%04x" : "%04x", unsigned(text[i]));
      s += unit;
    }
    add(s);
  }
  void x(const Bytes& raw) {
    std::string s = "x";
    for (std::uint8_t b : raw) {
      char h[4];
      std::snprintf(h, sizeof h, "%02x", b);
      s += h;
    }
    add(s);
  }
  // An absent value still takes a place, so the tokens after it do not shift.
  void opt(const std::optional<float>& v) { v ? f(*v) : add("-"); }
  const std::string& str() const { return out_; }

 private:
  // Exactly one space between tokens and none at the ends: the results are compared as whole
  // strings, and first_tokens counts the spaces.
  void add(std::string_view token) {
    if (!out_.empty()) out_ += ' ';
    out_ += token;
  }
  std::string out_;
};

// Reads tokens back, for the bodies that our side only writes.
class TokenReader {
 public:
  explicit TokenReader(const std::string& text) : in_(text) {}
  // Parsed wider than 32 bits and then narrowed, so 4294967295 fits and -1 becomes 0xFFFFFFFF.
  std::uint32_t u() { return std::uint32_t(std::stoll(next())); }
  // Drops the leading f and puts the bits back, the reverse of Tokens::f.
  float f() {
    const std::uint32_t bits = std::uint32_t(std::stoul(next().substr(1), nullptr, 16));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

 private:
  // Past the last token this returns an empty string, on which both stoll and substr(1) throw, so
  // a line with too few tokens cannot pass as zeros.
  std::string next() {
    std::string token;
    in_ >> token;
    return token;
  }
  std::istringstream in_;
};

// The describe functions must name the fields in the order of the Python coder's tokens, with a
// list's count before its items. A field added to a record has to be added here and there at the
// same place.
void describe(Tokens& t, const TrainRecord& r) {
  t.u(r.id), t.u(r.kind), t.u(r.train_class), t.f(r.top_speed), t.u(r.state), t.u(r.value_b);
  t.u(std::int64_t(r.cars.size()));
  for (const TrainCar& c : r.cars) {
    t.u(c.traction), t.t(c.reference), t.u(c.id), t.u(c.flags);
    t.f(c.mass), t.f(c.width), t.f(c.length), t.f(c.height), t.opt(c.hand_brake), t.opt(c.value_e),
        t.x(c.rest);
  }
  t.f(r.value_c), t.f(r.value_d);
}

void describe(Tokens& t, const TrainPositionMessage& m) {
  const TrainPosition& p = m.position;
  t.u(m.train), t.f(p.speed), t.f(p.motion), t.u(p.node), t.f(p.offset), t.u(p.direction);
  t.u(std::int64_t(p.cars.size()));
  for (const CarPosition& c : p.cars) t.d(c.distance), t.f(c.speed), t.f(c.motion);
}

void describe(Tokens& t, const ConsoleState& s) {
  t.f(s.time), t.u(s.paused), t.u(s.admitting), t.u(std::int64_t(s.players.size()));
  for (const ConsolePlayer& p : s.players) {
    t.u(p.id), t.t(p.nickname), t.u(p.flags), t.f(p.x), t.f(p.z), t.u(std::int64_t(p.trains.size()));
    for (std::uint32_t id : p.trains) t.u(id);
  }
  t.u(std::int64_t(s.trains.size()));
  for (const ConsoleTrain& r : s.trains) {
    t.u(r.id), t.u(r.number), t.u(r.kind), t.u(r.train_class), t.u(r.state), t.u(r.driver);
    t.u(r.route_junctions), t.f(r.speed), t.u(r.stands), t.u(r.cars), t.t(r.first_car);
  }
}

void describe(Tokens& t, const ConsolePlace& p) {
  t.t(p.consist), t.f(p.max_speed), t.u(p.number), t.t(p.path), t.u(p.node), t.d(p.offset), t.u(p.forward);
  t.u(std::int64_t(p.cars.size()));
  for (const ConsolePlaceCar& c : p.cars)
    t.t(c.folder), t.t(c.file), t.u(c.engine), t.u(c.flipped), t.u(c.cold), t.f(c.hand_brake_percent);
}

// The values have a fixed number, so no count token goes before them, unlike the streams and their
// states.
void describe_sound_head(Tokens& t, std::uint32_t train, std::uint32_t car, std::uint16_t kind,
                         const SoundValueArray& values) {
  t.u(train), t.u(car), t.u(kind);
  for (float v : values) t.f(v);
}

void describe(Tokens& t, const CarSoundState& s) {
  describe_sound_head(t, s.train, s.car, s.kind, s.values);
  t.u(std::int64_t(s.streams.size()));
  for (const SoundStream& stream : s.streams) {
    t.u(stream.state), t.f(stream.value), t.u(std::int64_t(stream.states.size()));
    for (std::uint32_t v : stream.states) t.u(v);
  }
}

// How one kind of body is tested. An empty decode means that our side never reads this kind: the
// first test then checks just the encoding and the second skips it.
struct Kind {
  // A lenient decoder accepts trailing bytes, and also prefixes down to the case's shortest
  // length.
  bool lenient = false;
  // The tokens of the decoded body, or nothing when it is refused.
  std::function<std::optional<std::string>(ByteView)> decode;
  // Our encoding of the decoded body (or of the tokens, for bodies that are never decoded).
  std::function<std::optional<Bytes>(ByteView, const std::string&)> encode;
  std::size_t decoded_tokens = 0;  // compared with the first so many tokens; 0 for all
};

// Builds both directions from one decoder. The encode made here decodes the body again and ignores
// the tokens, so a field that the decoder drops shows up as a byte difference. The lambdas capture
// by copy because they outlive this call.
template <class Decode, class Describe, class Encode>
Kind kind(Decode decode, Describe describe_record, Encode encode, bool lenient = false) {
  Kind k;
  k.lenient = lenient;
  k.decode = [=](ByteView body) -> std::optional<std::string> {
    const auto record = decode(body);
    if (!record) return std::nullopt;
    Tokens t;
    describe_record(t, *record);
    return t.str();
  };
  k.encode = [=](ByteView body, const std::string&) -> std::optional<Bytes> {
    const auto record = decode(body);
    if (!record) return std::nullopt;
    return encode(*record);
  };
  return k;
}

// The keys are the words that start the lines of cases.txt. The first test fails both for a word
// without an entry here and for an entry without a case, so a new kind needs both sides.
const std::map<std::string, Kind>& kinds() {
  static const std::map<std::string, Kind> table = [] {
    std::map<std::string, Kind> m;
    // describe is overloaded and cannot be passed by name; this generic lambda leaves the choice
    // to the call, when the record's type is known.
    auto describe_any = [](Tokens& t, const auto& r) { describe(t, r); };
    // The variant without the package header is used, since the cases hold bare bodies.
    m["train_add"] = kind(decode_train_add, describe_any, encode_train_add_body);
    m["train_pos"] = kind(decode_train_pos, describe_any, [](const TrainPositionMessage& r) {
      return encode_train_pos(r.train, r.position);
    });
    m["train_stands"] = kind(
        decode_train_stands, [](Tokens& t, std::uint32_t v) { t.u(v); }, encode_train_stands);
    m["train_remove"] = kind(
        decode_train_remove, [](Tokens& t, const TrainRemove& r) { t.u(r.train), t.u(r.deleted); },
        encode_train_remove);
    m["train_info"] = kind(
        decode_train_info,
        [](Tokens& t, const TrainInfo& r) {
          t.u(r.train), t.u(r.kind), t.u(r.train_class), t.u(r.number), t.u(r.state), t.u(r.value);
        },
        encode_train_info);
    m["train_assign"] = kind(
        decode_train_assign,
        [](Tokens& t, const TrainAssign& r) {
          t.u(r.train), t.u(r.assignment.yours), t.u(r.assignment.number), t.u(r.assignment.train_class),
              t.u(r.assignment.kind);
        },
        encode_train_assign);
    m["train_id"] = kind(
        decode_train_id, [](Tokens& t, const TrainIdChange& r) { t.u(r.old_id), t.u(r.new_id); },
        encode_train_id);
    m["couple"] = kind(
        decode_couple,
        [](Tokens& t, const Couple& r) { t.u(r.train), t.u(r.other), t.u(r.at_front), t.u(r.its_front); },
        encode_couple);
    m["uncouple"] = kind(
        decode_uncouple,
        [](Tokens& t, const Uncouple& r) {
          t.u(r.train), t.u(r.car_index), t.u(r.new_train), t.u(r.front_leaves);
        },
        encode_uncouple);
    m["route_left"] = kind(
        decode_route_left,
        [](Tokens& t, const RouteLeftMessage& r) { t.u(r.train), t.f(r.route.metres), t.u(r.route.flags); },
        encode_route_left, true);
    m["train_names"] = kind(
        decode_train_names,
        [](Tokens& t, const TrainNamesMessage& r) { t.u(r.train), t.t(r.names.name), t.t(r.names.notes); },
        encode_train_names);
    m["train_brakes"] = kind(
        decode_train_brakes,
        [](Tokens& t, const TrainBrakesMessage& r) {
          t.u(r.train), t.f(r.brakes.brake_pipe), t.f(r.brakes.main_reservoir),
              t.f(r.brakes.auxiliary_reservoir), t.f(r.brakes.brake_cylinders);
        },
        encode_train_brakes);
    m["junction"] = kind(
        decode_junction,
        [](Tokens& t, const JunctionRecord& r) { t.u(r.node), t.u(r.branch), t.u(r.locked); },
        encode_junction);
    // The head's values are a fixed array, so they follow without a count.
    m["signal_head"] = kind(
        decode_signal_head,
        [](Tokens& t, const SignalHeadRecord& r) {
          t.u(r.signal_item), t.u(r.head);
          for (float v : r.values) t.f(v);
        },
        encode_signal_head);
    m["time"] = kind(
        decode_time, [](Tokens& t, float v) { t.f(v); }, encode_time);
    m["pause"] = kind(
        decode_pause, [](Tokens& t, bool v) { t.u(v); }, encode_pause);
    m["message"] = kind(
        decode_message, [](Tokens& t, const std::u16string& v) { t.t(v); }, encode_message, true);
    m["piece_supply"] = kind(
        decode_piece_supply,
        [](Tokens& t, const PieceSupply& r) { t.u(r.node), t.u(r.piece), t.u(r.source), t.u(r.keep); },
        encode_piece_supply);
    m["substation"] = kind(
        decode_substation,
        [](Tokens& t, const SubstationState& r) {
          t.u(r.substation), t.u(r.flags), t.f(r.voltage), t.u(r.value);
        },
        encode_substation);
    m["section_source"] = kind(
        decode_section_source, [](Tokens& t, const SectionSource& r) { t.u(r.section), t.u(r.source); },
        encode_section_source);
    // Two levels of counts: the entries first, then in each entry its voltages, which may be none.
    m["phase_voltages"] = kind(
        decode_phase_voltages,
        [](Tokens& t, const std::vector<PhaseVoltages>& list) {
          t.u(std::int64_t(list.size()));
          for (const PhaseVoltages& e : list) {
            t.u(e.substation), t.u(std::int64_t(e.voltages.size()));
            for (float v : e.voltages) t.f(v);
          }
        },
        encode_phase_voltages);
    m["substation_load"] = kind(
        decode_substation_load,
        [](Tokens& t, const SubstationLoad& r) {
          t.u(r.substation), t.u(r.phase), t.f(r.load), t.f(r.second);
        },
        [](const SubstationLoad& r) {
          return encode_substation_load(r.substation, r.phase, r.load, r.second);
        });
    m["console_command"] = kind(
        decode_console_command, [](Tokens& t, const std::u16string& v) { t.t(v); }, encode_console_command);
    m["console_reply"] = kind(
        decode_console_reply, [](Tokens& t, const std::u16string& v) { t.t(v); }, encode_console_reply, true);
    m["console_state"] = kind(decode_console_state, describe_any, encode_console_state);
    m["console_place"] = kind(decode_console_place, describe_any, encode_console_place);
    m["car_state"] = kind(
        decode_car_state,
        [](Tokens& t, const CarState& r) {
          t.u(r.train), t.u(r.car), t.u(r.traction), t.u(r.flags), t.u(r.value), t.u(r.byte_value),
              t.u(r.pantographs), t.u(r.running);
        },
        encode_car_state);
    m["sound_trigger"] = kind(
        decode_sound_trigger,
        [](Tokens& t, const SoundTrigger& r) { t.u(r.train), t.u(r.car), t.u(r.kind), t.u(r.trigger); },
        [](const SoundTrigger& r) { return encode_sound_trigger(r.train, r.car, r.kind, r.trigger); });
    m["sound_values"] = kind(
        decode_sound_values,
        [](Tokens& t, const SoundValues& r) { describe_sound_head(t, r.train, r.car, r.kind, r.values); },
        [](const SoundValues& r) { return encode_sound_values(r.train, r.car, r.kind, r.values); });
    m["sound_state"] = kind(decode_sound_state, describe_any, encode_sound_state);
    m["state_request"] = kind(
        decode_state_request, [](Tokens& t, const StateRequest& r) { t.u(r.kind), t.u(r.train); },
        [](const StateRequest& r) { return encode_state_request(r.kind, r.train); }, true);
    m["player_pos"] = kind(
        decode_player_pos,
        [](Tokens& t, const PlayerPos& r) {
          t.u(r.train), t.u(r.tile_x), t.u(r.tile_z), t.f(r.x), t.f(r.y), t.f(r.z);
        },
        encode_player_pos);

    // Receivers read the first four fields of a light; the sender writes all nine.
    Kind light = kind(
        decode_car_light,
        [](Tokens& t, const CarLight& r) { t.u(r.train), t.u(r.car), t.u(r.light), t.u(r.on); },
        [](const CarLight&) { return Bytes{}; }, true);
    // Python's line has nine tokens for a light: train, car, light, on, value, word and three of
    // the vector. The comparison stops after the first four.
    light.decoded_tokens = 4;
    // Replaces the empty encoder passed above. The fields past the first four are not described by
    // the decoder side, so the record is built from the tokens instead.
    light.encode = [](ByteView, const std::string& tokens) -> std::optional<Bytes> {
      TokenReader in(tokens);
      CarLight l;
      // Each read consumes a token, so the order matters; the comma operator runs the assignments
      // from left to right.
      l.train = in.u(), l.car = in.u(), l.light = in.u(), l.on = in.u() != 0;
      l.value = in.f(), l.word = in.u();
      for (float& v : l.vector) v = in.f();
      return encode_car_light(l);
    };
    // The table takes a copy, so the changes to light have to be made before this line.
    m["car_light"] = light;

    // Derailments are only written: the server keeps them raw.
    Kind derail;
    // The tokens are the train, the number of flags, the flags, the number of cars and nine values
    // for each car.
    derail.encode = [](ByteView, const std::string& tokens) -> std::optional<Bytes> {
      TokenReader in(tokens);
      const std::uint32_t train = in.u();
      // The count sizes the vector first, and the loop then fills exactly that many; the cars
      // below work the same way.
      std::vector<std::uint8_t> flags(in.u());
      for (std::uint8_t& f : flags) f = std::uint8_t(in.u());
      std::vector<DerailedCar> cars(in.u());
      for (DerailedCar& c : cars) {
        c.car_index = in.u(), c.heading_x = in.f(), c.heading_z = in.f();
        c.x = in.f(), c.y = in.f(), c.z = in.f(), c.value1 = in.f(), c.value2 = in.f(), c.mass = in.f();
      }
      return encode_derail(train, flags, cars);
    };
    m["derail"] = derail;
    return m;
  }();
  return table;
}

struct Case {
  std::string kind;
  // The least length at which a lenient decoder accepts a prefix of the body; empty where the file
  // has "-".
  std::optional<std::size_t> shortest;
  Bytes body;
  std::string tokens;
};

// Each line is a kind, the shortest length, the body in hex and then the tokens, which run to the
// end of the line. A missing file gives an empty list, not an error, so the tests have to check
// the number of cases.
std::vector<Case> read_cases() {
  std::vector<Case> cases;
  std::ifstream in(python_cases() / "cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Case c;
    std::string shortest, body;
    words >> c.kind >> shortest >> body;
    if (shortest != "-") c.shortest = std::stoul(shortest);
    c.body = from_hex(body);
    // The blanks before the tokens must go, since the rest of the line is compared as one string.
    std::getline(words >> std::ws, c.tokens);
    cases.push_back(std::move(c));
  }
  return cases;
}

// Cuts the text before the n-th space. For "7 8 9" and n = 2 the search finds offset 1, then
// offset 3, and returns "7 8". With fewer tokens it reaches npos and returns the whole text, as it
// does for n = 0.
std::string first_tokens(const std::string& tokens, std::size_t n) {
  if (n == 0) return tokens;
  std::size_t end = 0;
  for (std::size_t i = 0; i < n && end != std::string::npos; ++i) end = tokens.find(' ', end ? end + 1 : 0);
  return tokens.substr(0, end);
}

TEST(PythonCodec, BodiesAgreeBothWaysForEveryKind) {
  const std::vector<Case> cases = read_cases();
  // An average of twelve cases for each kind; this also stops the test when the Python coder wrote
  // nothing.
  ASSERT_GE(cases.size(), 12u * kinds().size());
  std::map<std::string, int> seen;
  for (const Case& c : cases) {
    // Checked before at(), which would throw without naming the kind.
    ASSERT_TRUE(kinds().count(c.kind)) << c.kind;
    const Kind& k = kinds().at(c.kind);
    ++seen[c.kind];
    const ByteView body = view_of(c.body);
    if (k.decode) {
      const auto tokens = k.decode(body);
      ASSERT_TRUE(tokens) << c.kind << " refused: " << c.tokens;
      EXPECT_EQ(*tokens, first_tokens(c.tokens, k.decoded_tokens)) << c.kind;
    }
    // The encoder must reproduce the body byte for byte, so a decoder and an encoder that share
    // the same mistake are caught by the bytes or tokens of the other coder.
    const auto ours = k.encode(body, c.tokens);
    ASSERT_TRUE(ours) << c.kind;
    EXPECT_EQ(*ours, c.body) << c.kind << ": " << c.tokens;
  }
  // Each kind seen is in the table, so equal sizes mean that no entry went untested.
  EXPECT_EQ(seen.size(), kinds().size());
}

TEST(PythonCodec, PrefixesAndLongerBodiesAreRefusedExceptByLenientDecoders) {
  for (const Case& c : read_cases()) {
    const Kind& k = kinds().at(c.kind);
    if (!k.decode) continue;
    // The limit is read for strict kinds too, where it changes nothing, because lenient is false.
    ASSERT_TRUE(c.shortest) << c.kind;
    for (std::size_t n = 0; n < c.body.size(); ++n) {
      const bool accepted = k.decode(ByteView(c.body).first(n)).has_value();
      // Strict decoders refuse every proper prefix. Lenient ones must accept from the shortest
      // length on and refuse below it, so being too generous fails as well as being too strict.
      ASSERT_EQ(accepted, k.lenient && n >= *c.shortest) << c.kind << " prefix " << n << ": " << c.tokens;
    }
    // A single extra byte is enough to tell the two sorts apart.
    Bytes longer = c.body;
    longer.push_back(0x5A);
    ASSERT_EQ(k.decode(view_of(longer)).has_value(), k.lenient) << c.kind << ": " << c.tokens;
  }
}

TEST(PythonCodec, TagTablesAgree) {
  std::ifstream in(python_cases() / "labels.txt");
  std::string line;
  // The counter is wider than a tag on purpose: 16 bits would wrap from 65535 to 0 and the loop
  // would not end.
  for (unsigned tag = 0; tag < 65536; ++tag) {
    // The file has one label for each tag in rising order, with the tag itself not written, so one
    // line too few or too many shifts the rest.
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(package_label(std::uint16_t(tag)), line);
  }
  int nested = 0;
  unsigned parent = 0, tag = 0;
  std::string name;
  // Reading goes on in the same stream, where the lines after the labels hold a parent tag, a
  // nested tag and its name. The file gives the parent first, the function takes it second.
  while (in >> parent >> tag >> name) {
    EXPECT_EQ(message_tag_name(std::uint16_t(tag), std::uint16_t(parent)), name) << parent << " " << tag;
    ++nested;
  }
  // The loop also ends at a line that does not parse, so the count shows that it got to the end.
  EXPECT_EQ(nested, 4);
}

TEST(PythonCodec, TextsConvertAlike) {
  std::ifstream in(python_cases() / "utf.txt");
  std::string utf8_hex, units;
  int count = 0;
  while (in >> utf8_hex >> units) {
    const Bytes raw = from_hex(utf8_hex);
    const std::string utf8(raw.begin(), raw.end());
    Tokens t;
    // The file writes the UTF-16 units as a text token with its leading t, so the converted text
    // goes through Tokens to be compared.
    t.t(utf8_to_utf16(utf8));
    EXPECT_EQ(t.str(), units);
    // The way back must give the very same bytes, which holds for well-formed UTF-8, also where a
    // character takes two UTF-16 units.
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(utf8)), utf8);
    ++count;
  }
  // Without this an absent or empty file would pass with no text compared.
  EXPECT_GE(count, 5);
}

}  // namespace
}  // namespace tarvelo::net

/*
 * Turns the text of sigcfg.dat into a SignalConfig and answers name lookups on the result. Control
 * runs from load_signal_config, which reads the bytes, to parse_sigcfg, which builds a tree of
 * text blocks and hands each known top-level block to its reader; those readers append to the one
 * config passed along by reference. A file that can't be read or has no blocks yields a config
 * holding just an error string, while smaller oddities are collected as warnings and parsing goes
 * on. Names are matched without regard to case, so either the stored name or the wanted one, or
 * both, are lowered before comparing.
 */
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/core/speed_units.h"

#include <algorithm>
#include <array>
#include <string>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::formats {

namespace {

// Indexed by the numeric value of SignalAspect, as is kAspectKeys below, so both tables must keep
// the order of the enum: position 3 is APPROACH_1 here and approach_1 there.
constexpr std::array<const char*, 10> kAspectNames = {
    "STOP",       "STOP_AND_PROCEED", "RESTRICTING", "APPROACH_1",       "APPROACH_2",
    "APPROACH_3", "CLEAR_1",          "CLEAR_2",     "BLOCK_OBSTRUCTED", "FAILED",
};
constexpr std::array<std::string_view, 10> kAspectKeys = {
    "stop",       "stop_and_proceed", "restricting", "approach_1",       "approach_2",
    "approach_3", "clear_1",          "clear_2",     "block_obstructed", "failed",
};

// A missing value reads as an empty string, so callers need no length check of their own.
std::string value_of(const TextBlock& b, std::size_t i) {
  return i < b.values.size() ? b.values[i] : std::string{};
}

double num(const TextBlock& b, std::size_t i, double fallback = 0.0) { return b.number(i, fallback); }
float num_f(const TextBlock& b, std::size_t i, double fallback = 0.0) {
  return narrow_to_float(b.number(i, fallback));
}
// The number is read as a double and then brought into the 32-bit range, so an oversized value in
// the file never reaches a plain cast.
std::int32_t integer(const TextBlock& b, std::size_t i) { return saturate_to_i32(b.number(i, 0.0)); }

// Visits direct children only, in stored order. The name must match exactly, and f receives a
// reference into the tree, so what it wants to keep it has to copy.
template <typename F>
void each_child(const TextBlock& b, std::string_view name, F&& f) {
  for (const auto& c : b.children) {
    if (c.name == name) f(c);
  }
}

// Looks inside the single container that find_child returns. When there is none, f is not called
// and the caller's list stays empty.
template <typename F>
void each_grandchild(const TextBlock& b, std::string_view container, std::string_view name, F&& f) {
  if (const TextBlock* c = b.find_child(container)) each_child(*c, name, f);
}

// Clamps before the cast, because converting a double outside the range of the target type is
// undefined. 300 becomes 255, -4 becomes 0 and 127.9 is cut to 127; a missing component reads as
// 0.
std::uint8_t colour_byte(const TextBlock& b, std::size_t k) {
  double v = num(b, k);
  if (!(v >= 0.0)) v = 0.0;  // NaN and negatives
  if (v > 255.0) v = 255.0;
  return static_cast<std::uint8_t>(v);
}

SignalConfig failed(std::string message) {
  SignalConfig c;
  c.error = std::move(message);
  return c;
}

SignalSubObject read_subobject(const TextBlock& b) {
  SignalSubObject s;
  s.index = integer(b, 0);
  s.name = value_of(b, 1);
  s.description = value_of(b, 2);
  // A missing or unknown sigsubtype leaves the kind at its default and raises no warning.
  if (const TextBlock* t = b.find_child("sigsubtype")) {
    const std::string kind = lower_copy(value_of(*t, 0));
    if (kind == "signal_head") {
      s.kind = SignalSubObjectKind::SIGNAL_HEAD;
    } else if (kind == "decor") {
      s.kind = SignalSubObjectKind::DECOR;
    } else if (kind == "number_plate") {
      s.kind = SignalSubObjectKind::NUMBER_PLATE;
    } else if (kind == "gradient_plate") {
      // Anything that begins with "user" lands here, and the text after those four letters is read
      // as the number: "user3" gives 3.
      s.kind = SignalSubObjectKind::GRADIENT_PLATE;
    } else if (kind.size() >= 4 && kind.compare(0, 4, "user") == 0) {
      s.kind = SignalSubObjectKind::USER;
      // The number picks a feature bit later: keep it where a shift by it stays defined.
      const std::int32_t n = c_strtol32(std::string_view(kind).substr(4));
      s.user_number = n < 0 ? 0 : (n > 32 ? 32 : n);
    }
  }
  // Kept in the same lowered form as SignalType::name, so the two can be compared directly.
  if (const TextBlock* t = b.find_child("sigsubstype")) s.signal_type = lower_signal_name(value_of(*t, 0));
  s.optional = has_signal_flag(b, "optional");
  s.is_default = has_signal_flag(b, "default");
  s.back_facing = has_signal_flag(b, "back_facing");
  s.jn_link = has_signal_flag(b, "jn_link");
  if (const TextBlock* j = b.find_child("sigsubjnlinkif")) {
    if (j->values.size() >= 2) {
      // Starts at 1 because the first value is not a link; values of 2, 5, 7 store the links 5 and
      // 7.
      for (std::size_t i = 1; i < j->values.size(); ++i) s.jn_links.push_back(integer(*j, i));
    }
  }
  return s;
}

}  // namespace

const char* signal_aspect_name(SignalAspect aspect) {
  // A value outside the enum ends up past the table and gives "?", so the result is never null and
  // can go straight into a message.
  const auto v = static_cast<std::size_t>(aspect);
  return v < kAspectNames.size() ? kAspectNames[v] : "?";
}

std::optional<SignalAspect> signal_aspect_from_name(std::string_view name) {
  const std::string key = lower_copy(name);
  for (std::size_t i = 0; i < kAspectKeys.size(); ++i) {
    // The position in the key table is the enum value, which is why its order matters.
    if (kAspectKeys[i] == key) return static_cast<SignalAspect>(i);
  }
  return std::nullopt;
}

// The words in the block are lowered but the flag argument is not, so callers must pass it in
// lower case or it will never match.
bool has_signal_flag(const TextBlock& block, std::string_view flag) {
  const TextBlock* flags = block.find_child("signalflags");
  if (flags == nullptr) return false;
  for (const auto& v : flags->values) {
    if (lower_copy(v) == flag) return true;
  }
  return false;
}

// Returns the position in draw_states, not the index number written in the file, so the result can
// be used directly as a subscript. Of two states with the same name the first wins; -1 means there
// is none.
std::int32_t SignalType::draw_state_index(std::string_view wanted) const {
  const std::string key = lower_copy(wanted);
  for (std::size_t i = 0; i < draw_states.size(); ++i) {
    if (lower_copy(draw_states[i].name) == key) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Only the wanted name is lowered, since parse_signal_type stores t.name lowered already; a type
// added by other means must keep to that. The pointer refers into signal_types and is invalid once
// that vector reallocates or the config goes away.
const SignalType* SignalConfig::find_signal_type(std::string_view wanted) const {
  const std::string key = lower_signal_name(wanted);
  for (const auto& t : signal_types) {
    if (t.name == key) return &t;
  }
  return nullptr;
}

// Matches against shape_file, which parse_signal_subobjects stores lowered, so the wanted name
// must be written the same way apart from case.
const SignalShape* SignalConfig::find_signal_shape(std::string_view wanted) const {
  const std::string key = lower_signal_name(wanted);
  for (const auto& s : signal_shapes) {
    if (s.shape_file == key) return &s;
  }
  return nullptr;
}

// Light names are stored as written, so both sides are lowered for each comparison. With
// duplicates the first entry is returned.
const LightsTabEntry* SignalConfig::find_light(std::string_view wanted) const {
  const std::string key = lower_copy(wanted);
  for (const auto& l : lights) {
    if (lower_copy(l.name) == key) return &l;
  }
  return nullptr;
}

const LightTexture* SignalConfig::find_light_texture(std::string_view wanted) const {
  const std::string key = lower_copy(wanted);
  for (const auto& l : light_textures) {
    if (lower_copy(l.name) == key) return &l;
  }
  return nullptr;
}

// Reads one signal type into a local object and moves it into the config at the very end, after
// the aspects have been tied to their draw states. The lookups by child name make the order of the
// sub-blocks in the file irrelevant.
void parse_signal_type(const TextBlock& block, SignalConfig& config) {
  SignalType t;
  t.display_name = value_of(block, 0);
  // Two forms are kept: display_name as written, for messages, and the lowered name, for lookups.
  t.name = lower_signal_name(t.display_name);

  if (const TextBlock* fn = block.find_child("signalfntype")) {
    const std::string v = lower_copy(value_of(*fn, 0));
    if (v == "normal") {
      t.fn_type = SignalFnType::NORMAL;
    } else if (v == "shunting") {
      t.fn_type = SignalFnType::SHUNTING;
    } else if (v == "distance") {
      t.fn_type = SignalFnType::DISTANCE;
    } else if (v == "repeater") {
      t.fn_type = SignalFnType::REPEATER;
    } else if (v == "info") {
      t.fn_type = SignalFnType::INFO;
    } else {
      // The type is still kept, with fn_type left at its default.
      config.warnings.push_back("signal type " + t.display_name + ": unknown SignalFnType " + v);
    }
  }
  if (const TextBlock* tex = block.find_child("signallighttex")) t.light_texture = value_of(*tex, 0);
  t.semaphore = has_signal_flag(block, "semaphore");

  each_grandchild(block, "signallights", "signallight", [&](const TextBlock& b) {
    SignalLight l;
    l.index = integer(b, 0);
    l.name = value_of(b, 1);
    if (const TextBlock* p = b.find_child("position")) {
      l.x = num_f(*p, 0);
      l.y = num_f(*p, 1);
      l.z = num_f(*p, 2);
    }
    if (const TextBlock* r = b.find_child("radius")) l.radius = num_f(*r, 0);
    t.lights.push_back(std::move(l));
  });

  each_grandchild(block, "signaldrawstates", "signaldrawstate", [&](const TextBlock& b) {
    SignalDrawState d;
    d.index = integer(b, 0);
    d.name = value_of(b, 1);
    each_grandchild(b, "drawlights", "drawlight", [&](const TextBlock& dl) {
      d.draw_lights.push_back({integer(dl, 0), has_signal_flag(dl, "flashing")});
    });
    // Left at its default when the block is missing.
    if (const TextBlock* p = b.find_child("semaphorepos")) d.semaphore_pos = num_f(*p, 0);
    t.draw_states.push_back(std::move(d));
  });

  each_grandchild(block, "signalaspects", "signalaspect", [&](const TextBlock& b) {
    const std::string written = value_of(b, 0);
    const auto aspect = signal_aspect_from_name(written);
    if (!aspect) {
      config.warnings.push_back("signal type " + t.display_name + ": unknown aspect " + written);
      // Leaves the lambda only: this aspect is dropped and the remaining ones are still read.
      return;
    }
    SignalTypeAspect a;
    a.aspect = *aspect;
    a.draw_state_name = value_of(b, 1);
    // -1 stays when the aspect gives no speed at all, which keeps it apart from a written speed of
    // 0.
    double speed = -1.0;
    // Converts to metres per second with 1609 metres to the mile: 60 mph gives 60 * 1609 / 3600,
    // about 26.8. If speedkph is present too, it is read second and replaces this value.
    if (const TextBlock* mph = b.find_child("speedmph")) speed = num(*mph, 0) * 1609.0 / 3600.0;
    if (const TextBlock* kph = b.find_child("speedkph"))
      speed = core::metres_per_second_of(double(num(*kph, 0)));
    a.speed = narrow_to_float(speed);
    t.aspects.push_back(std::move(a));
  });

  if (const TextBlock* c = block.find_child("signalnumclearahead")) t.num_clear_ahead = integer(*c, 0);
  if (const TextBlock* f = block.find_child("sigflashduration")) {
    // Both durations are replaced together, so a block with a single value sets flash_off to 0 and
    // does not keep its default.
    t.flash_on = num_f(*f, 0);
    t.flash_off = num_f(*f, 1);
  }
  if (const TextBlock* s = block.find_child("semaphoreinfo")) t.semaphore_info = num_f(*s, 0);

  // Has to follow the reading of the draw states, as it searches them by name. With states Green
  // and Red, an aspect naming "red" gets 1; a name that matches nothing gets -1 without a warning.
  for (auto& a : t.aspects) a.draw_state = t.draw_state_index(a.draw_state_name);
  config.signal_types.push_back(std::move(t));
}

void parse_signal_subobjects(const TextBlock& block, SignalConfig& config) {
  SignalShape shape;
  // Lowered here because find_signal_shape compares with it as stored.
  shape.shape_file = lower_signal_name(value_of(block, 0));
  shape.description = value_of(block, 1);
  each_grandchild(block, "signalsubobjs", "signalsubobj",
                  [&](const TextBlock& b) { shape.sub_objects.push_back(read_subobject(b)); });
  config.signal_shapes.push_back(std::move(shape));
}

// A list whose count says more or fewer entries than it holds has lost or gained some in editing.
void check_list_count(const TextBlock& list, std::string_view keyword, std::string_view child,
                      SignalConfig& config) {
  // A list with no count, or one whose first value is not an unsigned number, is accepted without
  // a warning.
  if (list.values.empty()) return;
  const auto declared = parse_uint32(list.values[0]);
  if (!declared) return;
  // Children with other names are left out of the count. With a declared 3 and four matching
  // entries the warning reads "the count says 3, the list holds 4"; all four entries are read
  // anyway, as the count never limits the parsing.
  const size_t held = static_cast<size_t>(std::count_if(list.children.begin(), list.children.end(),
                                                        [&](const TextBlock& b) { return b.name == child; }));
  if (held == *declared) return;
  config.warnings.push_back(std::string(keyword) + ": the count says " + std::to_string(*declared) +
                            ", the list holds " + std::to_string(held));
}

SignalConfig parse_sigcfg(std::string_view bytes) {
  std::string error;
  const auto text = read_text_utf8(bytes, &error);
  if (!text) return failed(error);

  TextBlock root;
  parse_text_blocks(*text, root);
  if (root.children.empty()) return failed("sigcfg.dat has no blocks");

  SignalConfig config;
  // Blocks may come in any order and may repeat, in which case their entries add up. Top-level
  // blocks with other names are skipped silently.
  for (const auto& top : root.children) {
    if (top.name == "lighttextures") {
      check_list_count(top, "LightTextures", "lighttex", config);
      each_child(top, "lighttex", [&](const TextBlock& b) {
        // Missing numbers default to 0 for the first pair and to 1 for the second.
        config.light_textures.push_back(
            {value_of(b, 0), value_of(b, 1), num_f(b, 2), num_f(b, 3), num_f(b, 4, 1.0), num_f(b, 5, 1.0)});
      });
    } else if (top.name == "lightstab") {
      check_list_count(top, "LightsTab", "lightstabentry", config);
      each_child(top, "lightstabentry", [&](const TextBlock& b) {
        LightsTabEntry e;
        e.name = value_of(b, 0);
        if (const TextBlock* c = b.find_child("colour")) {
          e.colour = {colour_byte(*c, 0), colour_byte(*c, 1), colour_byte(*c, 2), colour_byte(*c, 3)};
        }
        config.lights.push_back(std::move(e));
      });
    } else if (top.name == "signaltypes") {
      check_list_count(top, "SignalTypes", "signaltype", config);
      each_child(top, "signaltype", [&](const TextBlock& b) { parse_signal_type(b, config); });
    } else if (top.name == "signalshapes") {
      check_list_count(top, "SignalShapes", "signalshape", config);
      each_child(top, "signalshape", [&](const TextBlock& b) { parse_signal_subobjects(b, config); });
    } else if (top.name == "scriptfiles") {
      each_child(top, "scriptfile",
                 [&](const TextBlock& b) { config.script_files.push_back(value_of(b, 0)); });
    } else if (top.name == "rts_shuntingautomode") {
      // Any number other than 0 turns the mode on, a missing value counts as 0, and a repeated
      // block overrides the earlier one.
      config.shunting_auto_mode = num(top, 0) != 0.0;
    }
  }
  // Sets the error but returns everything else that was read, unlike failed(), so callers must
  // look at error even when other lists are filled.
  if (config.signal_types.empty()) config.error = "sigcfg.dat has no signal types";
  return config;
}

// Reports a bad path or a failed read through the error field, like parse_sigcfg, so callers have
// one place to check for either stage.
SignalConfig load_signal_config(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  const auto path = route_folder.join("sigcfg.dat");
  if (!path) return failed("bad route path");
  std::string error;
  const auto bytes = vfs.read(*path, &error);
  if (!bytes) return failed("sigcfg.dat: " + error);
  return parse_sigcfg(*bytes);
}

}  // namespace tarvelo::formats

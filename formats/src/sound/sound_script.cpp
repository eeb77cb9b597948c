/*
 * Reads a sound script into groups, streams, triggers and curves, and answers which group and
 * which sound files to use. Parsing decodes the bytes, checks the brackets, builds a tree of
 * blocks from the lower-cased text, collects the group blocks and passes each to one ScriptReader.
 * Problems are kept as text in the SoundScript: undecodable input ends the work, whereas a bracket
 * error is noted and parsing goes on. Stated counts are upper limits, cut down to what the blocks
 * really hold.
 */
#include "tarvelo/formats/sound/sound_script.h"

#include <algorithm>
#include <array>

#include "sound_script_reading.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::formats {
namespace {

using sound::code_list;
using sound::count_of;
using sound::first_inside;
using sound::first_value;
using sound::integer;
using sound::real;

// The order must follow the SoundVariable enumerators: curve_control turns an index into the
// enumerator, and sound_variable_name goes the other way.
constexpr std::array<std::string_view, 13> kVariableNames{
    "speed",     "distance",  "variable1", "variable2",    "variable3", "variable4",         "variable5",
    "variable6", "variable7", "variable8", "acceleration", "radius",    "distance_travelled"};

// The curve keyword: the name without underscores, then "controlled".
SoundVariable curve_control(std::string_view text) {
  // "distance_travelled" gives "distancetravelledcontrolled". The whole text is compared, so
  // "distancecontrolled" cannot be taken for it.
  for (size_t v = 0; v < kVariableNames.size(); ++v) {
    std::string keyword;
    for (char c : kVariableNames[v]) {
      if (c != '_') keyword += c;
    }
    if (text == keyword + "controlled") return SoundVariable(v);
  }
  return SoundVariable::none;
}

// A missing block leaves present false, which sets it apart from a block that is there but empty.
// The cameras are switched on by their keyword alone; values inside those blocks are not looked
// at.
SoundActivation read_activation(const TextBlock* a) {
  SoundActivation activation;
  if (!a) return activation;
  activation.present = true;
  activation.cab_cam = first_inside(*a, "cabcam") != nullptr;
  activation.external_cam = first_inside(*a, "externalcam") != nullptr;
  activation.passenger_cam = first_inside(*a, "passengercam") != nullptr;
  if (const TextBlock* d = first_inside(*a, "distance")) activation.distance = real(*d, 0, 0);
  return activation;
}

class ScriptReader {
 public:
  explicit ScriptReader(SoundScript& script) : reader_(script.unknown_keywords) {}

  SoundGroup group(const TextBlock& g) {
    SoundGroup group;
    group.level = integer(g, 0, 0);
    group.activation = read_activation(first_inside(g, "activation"));
    group.deactivation = read_activation(first_inside(g, "deactivation"));
    if (const TextBlock* v = first_inside(g, "volume")) group.volume = real(*v, 0, 1);
    group.stereo = first_inside(g, "stereo") != nullptr;
    if (const TextBlock* s = first_inside(g, "soundsources")) {
      // Index 0 is left out and each source takes four values, so 9 values hold (9 - 1) / 4 = 2
      // sources even if the count says 3. The test for empty comes first because size() - 1 would
      // wrap around.
      const size_t n = s->values.empty() ? 0 : std::min<size_t>(count_of(*s), (s->values.size() - 1) / 4);
      for (size_t i = 0; i < n; ++i) {
        group.sound_sources.push_back(
            {real(*s, 4 * i + 1, 0), real(*s, 4 * i + 2, 0), real(*s, 4 * i + 3, 0), real(*s, 4 * i + 4, 1)});
      }
    }
    if (const TextBlock* pairs = first_inside(g, "discretetriggerpairs")) {
      // No count is consulted here, unlike for the streams below: every "pair" child is taken, in
      // order.
      for (const TextBlock& p : pairs->children) {
        if (p.name != "pair") continue;
        SoundTriggerPair pair;
        if (const TextBlock* on = first_inside(p, "on")) pair.on = code_list(*on);
        if (const TextBlock* off = first_inside(p, "off")) pair.off = code_list(*off);
        if (const TextBlock* halt = first_inside(p, "halt")) pair.halt = code_list(*halt);
        group.trigger_pairs.push_back(std::move(pair));
      }
    }
    if (const TextBlock* nd = first_inside(g, "nondistributabletriggers"))
      group.nondistributable_triggers = code_list(*nd);
    if (const TextBlock* streams = first_inside(g, "streams")) {
      // Only "stream" children use up the count; other blocks between them are passed over. A
      // count of 2 with three streams keeps the first two.
      size_t left = count_of(*streams);
      for (const TextBlock& s : streams->children) {
        if (left == 0) break;
        if (s.name != "stream") continue;
        group.streams.push_back(stream(s));
        --left;
      }
    }
    static constexpr std::array<std::string_view, 8> kKnown{"activation",
                                                            "deactivation",
                                                            "volume",
                                                            "stereo",
                                                            "soundsources",
                                                            "discretetriggerpairs",
                                                            "nondistributabletriggers",
                                                            "streams"};
    // Looks at the direct children only. A keyword that the code above learns to read must also be
    // added to kKnown, or it will still be reported as unknown.
    for (const TextBlock& c : g.children) {
      if (std::find(kKnown.begin(), kKnown.end(), std::string_view(c.name)) == kKnown.end())
        reader_.unknown(c.name);
    }
    return group;
  }

 private:
  SoundStream stream(const TextBlock& s) {
    SoundStream stream;
    if (const TextBlock* p = first_inside(s, "priority")) stream.priority = integer(*p, 0, 0);
    if (const TextBlock* v = first_inside(s, "volume")) stream.volume = real(*v, 0, 1);
    if (const TextBlock* t = first_inside(s, "triggers")) {
      // Here the entries are child blocks, not values, so the count is limited by the number of
      // children; each is handed to the reader whatever its name.
      const size_t n = std::min<size_t>(count_of(*t), t->children.size());
      for (size_t i = 0; i < n; ++i) stream.triggers.push_back(reader_.trigger(t->children[i]));
    }
    if (const TextBlock* c = first_inside(s, "volumecurve")) stream.volume_curve = curve(*c);
    if (const TextBlock* c = first_inside(s, "frequencycurve")) stream.frequency_curve = curve(*c);
    if (const TextBlock* src = first_inside(s, "sources")) stream.sources = code_list(*src);
    if (const TextBlock* a = first_inside(s, "attenuation")) {
      stream.attenuation = SoundAttenuation{real(*a, 0, 1), real(*a, 1, 0), integer(*a, 2, 1)};
    }
    stream.window_camera = first_inside(s, "allowstreamonwindowcamera") != nullptr;
    return stream;
  }

  // An unrecognised control keyword is reported with the prefix "curve:", but the points and the
  // granularity are still read, so the curve is kept with control none.
  SoundCurve curve(const TextBlock& c) {
    SoundCurve curve;
    const std::string control = first_value(c);
    curve.control = curve_control(control);
    if (curve.control == SoundVariable::none) reader_.unknown("curve:" + control);
    if (const TextBlock* p = first_inside(c, "curvepoints")) {
      // Points are pairs that start at index 1: 7 values hold (7 - 1) / 2 = 3 points, the first at
      // indices 1 and 2.
      const size_t n = p->values.empty() ? 0 : std::min<size_t>(count_of(*p), (p->values.size() - 1) / 2);
      for (size_t i = 0; i < n; ++i) curve.points.push_back({real(*p, 2 * i + 1, 0), real(*p, 2 * i + 2, 0)});
    }
    if (const TextBlock* g = first_inside(c, "granularity")) curve.granularity = real(*g, 0, 0);
    return curve;
  }

  sound::Reader reader_;
};

// Finds groups at any depth, in the order of the text, but does not look for more inside a group
// it has found. The pointers lead into the tree under b, which must stay alive and unchanged while
// they are used.
void collect_groups(const TextBlock& b, std::vector<const TextBlock*>& groups) {
  for (const TextBlock& c : b.children) {
    if (c.name == "scalabiltygroup")
      groups.push_back(&c);
    else
      collect_groups(c, groups);
  }
}

// A table directly under the root wins; after that the top-level blocks are tried in order.
const TextBlock* named_triggers_table(const TextBlock& root) {
  if (const TextBlock* t = root.find_child("namedtriggerstable")) return t;
  for (const TextBlock& top : root.children) {
    if (const TextBlock* t = first_inside(top, "namedtriggerstable")) return t;
  }
  return nullptr;
}

}  // namespace

std::string_view sound_variable_name(SoundVariable variable) {
  const size_t v = size_t(variable);
  return v < kVariableNames.size() ? kVariableNames[v] : std::string_view();
}

std::string bracket_balance_error(std::string_view text) {
  struct Open {
    size_t line;
    std::string_view indent;
  };
  std::vector<Open> open;
  size_t line = 1;
  size_t line_start = 0;
  bool quoted = false;
  std::optional<size_t> suspect;       // the line of the last block that closed out of its indentation
  std::optional<size_t> first_astray;  // the first line whose ")" closed a block out of its indentation
  // The blanks are compared as written, so a tab and a run of spaces are different indentations.
  const auto indent_of = [&](size_t start) {
    size_t end = start;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return text.substr(start, end - start);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = i + 1;
      quoted = false;  // a quote never runs past its line in these files
    } else if (c == '"') {
      // Brackets between quotes are text and do not count.
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '(') {
      open.push_back({line, indent_of(line_start)});
    } else if (c == ')') {
      if (open.empty()) {
        // A stray ")" is only found at the end, where the file's last bracket is left over; the
        // first block closed out of its indentation is nearer the fault.
        std::string error =
            "unbalanced brackets: the \")\" on line " + std::to_string(line) + " closes no block";
        if (first_astray && *first_astray != line)
          error += "; the brackets first go wrong on line " + std::to_string(*first_astray);
        return error;
      }
      const Open o = open.back();
      open.pop_back();
      // A block opened and closed on one line says nothing about indentation and is not compared.
      if (o.line != line && o.indent != indent_of(line_start)) {
        if (!first_astray) first_astray = line;
        if (!suspect || o.line > *suspect) suspect = o.line;
      }
    }
  }
  if (open.empty()) return {};
  // Blocks still open compete with those closed astray, and the latest opening line wins. At least
  // one is open here, so suspect is set before it is read below.
  for (const Open& o : open)
    if (!suspect || o.line > *suspect) suspect = o.line;
  return "unbalanced brackets: " + std::to_string(open.size()) + " block" + (open.size() == 1 ? "" : "s") +
         " not closed at the end of the file, most likely the one opened on line " + std::to_string(*suspect);
}

SoundScript parse_sound_script(std::string_view bytes) {
  SoundScript script;
  const std::optional<std::string> text = read_text_utf8(bytes, &script.error);
  if (!text) return script;
  script.bracket_error = bracket_balance_error(*text);
  TextBlock root;
  // Lower-casing lets the readers compare keywords directly, but it changes the values too:
  // trigger names come out in lower case.
  parse_text_blocks(lower_copy(*text), root);

  std::vector<const TextBlock*> group_blocks;
  collect_groups(root, group_blocks);
  ScriptReader reader(script);
  for (const TextBlock* g : group_blocks) script.groups.push_back(reader.group(*g));

  if (const TextBlock* table = named_triggers_table(root); table && table->values.size() >= 2) {
    // Names and numbers alternate from index 0, with no count in front. Five values give two
    // triggers, and the odd one at the end is dropped; an empty name ends the table.
    for (size_t k = 0; 2 * k + 1 < table->values.size(); ++k) {
      const std::string& name = table->values[2 * k];
      if (name.empty()) break;
      script.named_triggers.push_back({name, integer(*table, 2 * k + 1, 0)});
    }
  }
  return script;
}

SoundScript load_sound_script(const core::Vfs& vfs, const core::VirtualPath& path) {
  SoundScript script;
  const std::optional<std::string> bytes = vfs.read(path, &script.error);
  if (!bytes) return script;
  return parse_sound_script(*bytes);
}

// The result points into groups, so it holds only while that vector is unchanged, and it can be
// null. Modes 0 to 2 give null only for a script without groups; modes 3 and 4 have no fallback
// when no level fits, and other modes give null.
const SoundGroup* SoundScript::pick_group(uint8_t mode) const {
  const auto with_level = [&](auto accept) -> const SoundGroup* {
    for (const SoundGroup& g : groups) {
      if (accept(g.level)) return &g;
    }
    return nullptr;
  };
  const SoundGroup* first = groups.empty() ? nullptr : &groups.front();
  switch (mode) {
    case 0:
    case 1:
      return first;
    case 2: {
      const SoundGroup* g = with_level([](int32_t level) { return level == 7; });
      return g ? g : first;
    }
    case 3:
      // Takes whichever comes first in the script; level 5 has no preference over level 0.
      return with_level([](int32_t level) { return level == 5 || level == 0; });
    case 4:
      return with_level([](int32_t level) { return level == 0; });
    default:
      return nullptr;
  }
}

// Lists where a sound file may lie, in the order to try: beside the script, then in the SOUND
// folder. Nothing is looked up here, and the list is empty when neither path is usable.
std::vector<core::VirtualPath> sound_file_candidates(const core::VirtualPath& script,
                                                     std::string_view file_name) {
  std::vector<core::VirtualPath> candidates;
  // A name that climbs above the content root is not ours to read.
  const auto usable = [](const std::optional<core::VirtualPath>& p) { return p && !p->above_root; };
  const std::optional<core::VirtualPath> beside = script.parent().join(file_name);
  if (usable(beside)) candidates.push_back(*beside);
  const std::optional<core::VirtualPath> sound_folder = core::VirtualPath::parse("SOUND");
  const std::optional<core::VirtualPath> shared = sound_folder ? sound_folder->join(file_name) : std::nullopt;
  // For a script that itself lies in SOUND both paths are the same, and the second is left out.
  if (usable(shared) && (candidates.empty() || shared->key != candidates.front().key))
    candidates.push_back(*shared);
  return candidates;
}

}  // namespace tarvelo::formats

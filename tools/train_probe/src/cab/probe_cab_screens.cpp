/*
 * Lets a script write screen contents as a DLL would and look at what the cab view composes from
 * them. cab_screen_record writes elements and texts into the list that the hand-made record points
 * at, cab_screens passes that record to the view and reports the resulting batches and texts, and
 * cab_vertex reads single vertices of those batches. The batches live in a static list outside the
 * probe context, so vertex answers for the last screens request even if another cab has been made
 * since.
 */
#include "cab/probe_cab_screens.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cab/probe_cab.h"
#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"

namespace tarvelo::tools::train_probe {
namespace {

// The batches of the last "screens", kept for "vertex".
std::vector<viewer::CabScreen>& last_batches() {
  // Built on first use and kept until the program ends; empty until the first screens request, so
  // vertex then finds nothing.
  static std::vector<viewer::CabScreen> batches;
  return batches;
}

// Same lookup as in the other cab requests: null unless a cab was made and its view is still
// found.
viewer::CabView* made(ProbeContext& c) {
  return c.cab.made ? c.view.cab_view(c.cab.unit, c.cab.car, false) : nullptr;
}

std::optional<float> number(std::string_view field) {
  const std::optional<double> v = read_number(field);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// The elements of the screen with that id (a display's own or referenced one).
const formats::InteriorDetails::Screen* screen_of(const viewer::CabView& cab, std::int64_t id) {
  if (!cab.screens) return nullptr;
  for (const auto& s : cab.screens->screens) {
    const auto& d = cab.interior.displays[s.display];
    // A display that refers to another screen goes by that screen's id: with id 12 and reference 5
    // it matches 5 and not 12, while a negative reference leaves it at 12. The first match wins.
    if ((d.screen.reference_screen >= 0 ? d.screen.reference_screen : d.id) == id) return s.source;
  }
  return nullptr;
}

// Finds the entry for the id or appends an empty one, so each id has a single entry. The reference
// is good only until the next append, which may move the list.
dllhost::ScreenOutput& contents(std::vector<dllhost::ScreenOutput>& screens, std::uint32_t id) {
  for (dllhost::ScreenOutput& s : screens)
    if (s.display == id) return s;
  screens.push_back(dllhost::ScreenOutput{id, {}, {}});
  return screens.back();
}

// Packs one element in the layout of the DLL's record. The two numbers are stored as raw bits in
// unsigned fields, so a value of 1.0 is kept as 0x3F800000 and not as 1; blink and area are copied
// in by bytes. Whatever is not set here stays zero.
dllhost::ScreenElement element_record(std::int32_t frame, float value, float blink,
                                      const std::array<float, 4>& area) {
  dllhost::ScreenElement e{};
  e.clssub_164 = std::bit_cast<std::uint32_t>(value);
  e.clssub_136 = std::bit_cast<std::uint32_t>(frame);
  std::memcpy(e.clssub_140 + 4, &blink, sizeof blink);
  std::memcpy(e.clssub_28, area.data(), sizeof area);
  return e;
}

// Strict enough for the probe's own requests: a bad byte becomes U+FFFD.
std::u16string utf16_of(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three. A byte
    // such as 0x82, which can only continue a character, gives -1.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // Also catches a character cut off by the end of the text, so the loop below never reads past
    // it. Only the one byte is skipped, and decoding resumes at the next.
    if (extra < 0 || i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead byte, then each further byte adds six bits: E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
    i += std::size_t(extra) + 1;
    if (c >= 0x10000) {
      // Code points above 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
      // splits into 0xD83D and 0xDE00.
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

}  // namespace

// Needs a cab view, unlike the other record words, because the screen's definition supplies the
// number of elements, their default areas and their initial states.
std::string cab_screen_record(ProbeContext& c, const Fields& f) {
  const char* usage =
      "error usage: record screen ID ELEMENT FRAME VALUE BLINK [X0 Y0 X1 Y1] | record text ID ELEMENT TEXT";
  viewer::CabView* cab = made(c);
  if (!cab) return "error no cab";
  const auto id = f.size() >= 3 ? read_u64(f[2]) : std::nullopt;
  const auto element = f.size() >= 4 ? read_u64(f[3]) : std::nullopt;
  if (!id || !element || *id > 0xFFFFFFFFu || *element > 4096) return usage;
  const formats::InteriorDetails::Screen* screen = screen_of(*cab, std::int64_t(*id));
  // ELEMENT must exist in the definition, which also keeps every later index into its controls in
  // range.
  if (!screen || *element >= screen->controls.size()) return "error no screen element";
  c.cab.made_record();
  dllhost::ScreenOutput& s = contents(c.cab.screens, std::uint32_t(*id));
  const std::size_t j = *element;
  if (f[1] == "text") {
    if (f.size() < 5) return usage;
    // Fields are views into the request line, so the pointer difference is the offset where TEXT
    // begins. Taking the rest of the line from there keeps the blanks inside the text.
    const std::size_t start = std::size_t(f[4].data() - c.line.data());
    if (s.texts.size() <= j) s.texts.resize(j + 1);
    s.texts[j] = utf16_of(c.line.substr(start));
    return "ok";
  }
  if (f.size() != 7 && f.size() != 11) return usage;
  const auto frame = read_number(f[4]);
  const auto value = number(f[5]), blink = number(f[6]);
  if (!frame || !value || !blink) return usage;
  // The defined area stands unless all four coordinates are given.
  std::array<float, 4> area = screen->controls[j].area;
  if (f.size() == 11)
    for (std::size_t i = 0; i < 4; ++i) {
      const auto v = number(f[7 + i]);
      if (!v) return usage;
      area[i] = *v;
    }
  // Elements are stored by position, so the ones before j must exist first; they get their defined
  // initial state and area. Writing element 2 of an empty list adds 0 and 1 here and then appends
  // 2.
  while (s.elements.size() < j) {
    const auto& e = screen->controls[s.elements.size()];
    s.elements.push_back(element_record(e.initial_state, 0.0f, 0.0f, e.area));
  }
  const dllhost::ScreenElement record = element_record(std::int32_t(*frame), *value, *blink, area);
  // After the loop the list holds at least j elements: exactly j means append, more means this
  // element was written before and is replaced.
  if (s.elements.size() == j)
    s.elements.push_back(record);
  else
    s.elements[j] = record;
  return "ok";
}

// Moves the blink on without composing anything; screens passes its own DT as well.
std::string cab_blink(ProbeContext& c, const Fields& f) {
  viewer::CabView* cab = made(c);
  const auto dt = f.size() == 2 ? number(f[1]) : std::nullopt;
  if (!dt) return "error usage: blink DT";
  if (!cab) return "error no cab";
  cab->advance_display_blink(*dt);
  return "ok";
}

std::string cab_screens(ProbeContext& c, const Fields& f) {
  viewer::CabView* cab = made(c);
  const auto dt = f.size() == 2 ? number(f[1]) : std::nullopt;
  if (!dt) return "error usage: screens DT";
  if (!cab) return "error no cab";
  std::vector<viewer::CabScreen>& batches = last_batches();
  // Emptied first so that vertex indices count from this request's batches. The quads are local,
  // and only their number is reported.
  batches.clear();
  std::vector<viewer::CabScreenArea> quads;
  cab->collect_draw_items(c.cab.record.get(), *dt, batches, quads);
  // Read after the collection, and 0 for a cab without screens, which also keeps the loop below
  // from touching a null pointer.
  const std::size_t texts = cab->screens ? cab->screens->texts.size() : 0;
  std::string out = "screens " + std::to_string(quads.size()) + " " + std::to_string(batches.size()) + " " +
                    std::to_string(texts);
  for (const viewer::CabScreen& b : batches)
    out += "\nbatch " + b.texture.text + " lit " + (b.blended ? "1" : "0") + " quad " +
           std::to_string(b.area) + " vertices " + std::to_string(b.vertices.size());
  for (std::size_t i = 0; i < texts; ++i) {
    const auto& t = cab->screens->texts[i];
    out += "\ntext " + std::to_string(t.display) + " " + std::to_string(t.element) + " visible " +
           (t.visible ? "1" : "0") + " characters " + std::to_string(t.characters) + " glyphs " +
           std::to_string(t.glyphs);
  }
  return out;
}

std::string cab_vertex(ProbeContext&, const Fields& f) {
  const auto b = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto i = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!b || !i) return "error usage: vertex B I";
  const std::vector<viewer::CabScreen>& batches = last_batches();
  // The batch is checked before its vertices are, so a bad B never indexes the list.
  if (*b >= batches.size() || *i >= batches[*b].vertices.size()) return "error no vertex";
  const renderer::ScreenVertex& v = batches[*b].vertices[*i];
  // The colour bytes R, G, B, A printed as the ABGR word they store.
  const std::uint32_t abgr = std::uint32_t(v.colour[0]) | std::uint32_t(v.colour[1]) << 8 |
                             std::uint32_t(v.colour[2]) << 16 | std::uint32_t(v.colour[3]) << 24;
  // Bytes 11 22 33 44 in hex print as 0x44332211: ten characters and the terminator, which fit in
  // 16.
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%08X", static_cast<unsigned>(abgr));
  return "vertex " + fixed3(v.position.x) + " " + fixed3(v.position.y) + " " + fixed3(v.position.z) + " " +
         fixed3(v.uv.x) + " " + fixed3(v.uv.y) + " " + colour + " " + fixed3(v.local.x) + " " +
         fixed3(v.local.y);
}

}  // namespace tarvelo::tools::train_probe

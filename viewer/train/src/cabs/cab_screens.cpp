// The cab's screens: their element states, built once from the interior description, and the
// frame's composition of each shown screen into batches that share a texture and lighting.
#include "tarvelo/viewer/train/cabs/cab_screens.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "cab_screen_emit.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"

namespace tarvelo::viewer {

namespace {

using cab_screens::Rect;
using Control = formats::InteriorDetails::Control;

// Also ends the climb when elements name each other as parents in a ring.
constexpr int kMaxParentHops = 16;
// The limit holds for each thread's list, and batches beyond it are freed with their buffers.
constexpr std::size_t kMaxSpareBatches = 1024;

// Batches handed back after drawing, kept with their vertex buffers for the next frames.
std::vector<CabScreen>& spare_batches() {
  thread_local std::vector<CabScreen> spare;
  return spare;
}

// A batch appended to the list, a spare one when there is one; moved straight in, once.
CabScreen& new_batch(std::vector<CabScreen>& batches) {
  std::vector<CabScreen>& spare = spare_batches();
  if (spare.empty()) return batches.emplace_back();
  // A spare batch still holds its last texture, lighting and area, so the caller must set all
  // three; only the vertices are cleared here.
  CabScreen& batch = batches.emplace_back(std::move(spare.back()));
  spare.pop_back();
  batch.vertices.clear();
  return batch;
}

// These types take their starting value from the low end of their range when that is negative.
bool smoothed(std::uint8_t type) { return type == 1 || type == 4 || type == 6; }

glm::vec3 corner(const std::array<float, 3>& p) { return glm::vec3(p[0], p[1], p[2]); }

bool finite(const Rect& r) {
  return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3]);
}

float read_float(const std::uint8_t* bytes) {
  float value;
  // Copied bytewise because the record's bytes need not be aligned for a float.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// One element's input for the frame: the DLL's element state, else its initial state.
struct ElementInput {
  std::int32_t frame = 0;
  float value = 0;
  float blink = 0;
  bool has_area = false;
  Rect area{};
  const char16_t* text = nullptr;
  std::size_t text_length = 0;
};

// Written in place: an input returned and copied stalled on reading its fields back.
void initial_input(const Control& e, ElementInput& in) {
  // The inputs are reused from frame to frame, so what an element does not get this time must be
  // reset here. The old area may stay, as has_area guards it.
  in.frame = e.initial_state;
  // A range from -50 starts at -50, one from 20 starts at 0.
  in.value = smoothed(e.type) ? std::min(e.value_range[0], 0.0f) : 0.0f;
  in.blink = e.subfade[1];
  in.has_area = false;
  in.text = nullptr;
  in.text_length = 0;
}

// The DLL's record: the value, the state at +4, the blink half-period in the second float of the
// fade pair, and the area. What is not finite counts as absent.
void dll_input(const Control& e, const dllhost::ScreenElement& record, ElementInput& in) {
  // The defaults go in first, so a value or a half-period that is not finite leaves the initial
  // one standing.
  initial_input(e, in);
  in.frame = std::bit_cast<std::int32_t>(record.clssub_136);
  if (const float v = std::bit_cast<float>(record.clssub_164); std::isfinite(v)) in.value = v;
  if (const float b = read_float(record.clssub_140 + 4); std::isfinite(b)) in.blink = b;
  Rect area;
  for (int i = 0; i < 4; ++i) area[i] = read_float(record.clssub_28 + 4 * i);
  // One bad edge rejects the whole area, since a mix of new and old edges would be no rectangle.
  if (finite(area)) {
    in.has_area = true;
    in.area = area;
  }
}

}  // namespace

// The description is kept by pointer, and each screen state points at a screen inside it. It must
// outlive this object, and its list of displays must not be reallocated.
CabView::Screens::Screens(const formats::InteriorDetails& details, const core::VirtualPath& shape)
    : interior(&details) {
  const core::VirtualPath folder = shape.parent();
  const auto& displays = details.displays;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& d = displays[i];
    if (d.kind != 3 || !d.screen.has_screen) continue;
    const formats::InteriorDetails::Screen* source = &d.screen;
    // A screen may show another's elements on its own corners. The reference is followed one step:
    // the target must have a screen that is no reference itself, and without such a target the
    // display is left out.
    if (d.screen.reference_screen >= 0) {
      source = nullptr;
      for (const auto& other : displays)
        if (other.id == d.screen.reference_screen && other.screen.has_screen &&
            other.screen.reference_screen < 0)
          source = &other.screen;
      if (!source) continue;
    }
    ScreenState state;
    state.display = i;
    state.topleft = corner(d.screen.top_left);
    state.topright = corner(d.screen.top_right);
    state.bottomright = corner(d.screen.bottom_right);
    state.source = source;
    for (const Control& e : source->controls) {
      ElementState element;
      for (const std::string& name : e.textures)
        if (auto texture = folder.join(name)) element.textures.push_back(std::move(*texture));
      // Both areas start equal, so a DLL that repeats the described area does not count as having
      // moved the element.
      element.area = element.dll_area = e.area;
      element.uv = e.uv;
      element.value = smoothed(e.type) && e.value_range[0] < 0 ? e.value_range[0] : 0.0f;
      if (e.type == 3) element.ascii_glyphs = cab_screens::ascii_glyphs(e.alphabet);
      // One state for each control in the same order, as compose uses one index for both. Displays
      // that share a source get states of their own.
      state.elements.push_back(std::move(element));
    }
    screens.push_back(std::move(state));
  }
}

// For each shown screen the inputs are gathered first, then the elements are drawn in their order,
// with rectangles worked out when first asked for. New batches go to the end of the list. Without
// readings the elements run on their initial states.
void CabView::Screens::compose(const CabReadings* readings, float dt, std::vector<CabScreen>& batches,
                               const std::vector<bool>* hidden_displays, std::vector<CabScreenArea>* quads) {
  // The texts and batches of earlier frames keep their buffers, so a warm frame allocates nothing.
  std::size_t text_count = 0;
  thread_local std::vector<ElementInput> inputs;
  thread_local std::vector<Rect> nested;
  thread_local std::vector<std::uint8_t> nested_done;
  for (ScreenState& screen : screens) {
    const auto& display = interior->displays[screen.display];
    // A hidden screen is passed over whole, so its blinking and its moving values stand still
    // meanwhile.
    if (hidden_displays && screen.display < hidden_displays->size() && (*hidden_displays)[screen.display])
      continue;
    std::int32_t state = display.initial_state;
    if (readings && display.id >= 0 && std::size_t(display.id) < readings->displays.size())
      state = readings->displays[std::size_t(display.id)].state;
    if (state == 0) continue;

    // The DLL's contents for a referring screen are looked up under the number of the screen it
    // refers to.
    const std::int64_t screen_id =
        display.screen.reference_screen >= 0 ? display.screen.reference_screen : display.id;
    const dllhost::ScreenOutput* contents = nullptr;
    if (readings && readings->screens)
      for (const dllhost::ScreenOutput& s : *readings->screens)
        if (std::int64_t(s.display) == screen_id) contents = &s;

    const auto& controls = screen.source->controls;
    const std::size_t n = controls.size();
    inputs.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const Control& e = controls[j];
      if (contents && j < contents->elements.size()) {
        dll_input(e, contents->elements[j], inputs[j]);
        if (j < contents->texts.size()) {
          // Points into the readings' own text, which must stay unchanged until this call is done.
          inputs[j].text = contents->texts[j].data();
          inputs[j].text_length = contents->texts[j].size();
        }
      } else {
        initial_input(e, inputs[j]);
      }
      ElementState& es = screen.elements[j];
      // The DLL's area is taken only when it differs from its last one. Taking it every frame
      // would undo an area that an animation frame had set.
      if (inputs[j].has_area && inputs[j].area != es.dll_area) es.area = es.dll_area = inputs[j].area;
    }

    if (quads) quads->push_back(CabScreenArea{screen.topleft, screen.topright, screen.bottomright});
    const std::uint32_t area_index = quads ? std::uint32_t(quads->size() - 1) : 0;

    const auto parent_of = [&](std::size_t j) -> std::int64_t {
      // A parent outside the list, or the element itself, counts as none, so the callers may index
      // with the result.
      const std::int32_t p = controls[j].parent_sub;
      return p >= 0 && std::size_t(p) < n && std::size_t(p) != j ? p : -1;
    };
    const auto shown = [&](std::size_t j) {
      // A negative state hides the element, and the climb below hides it with any parent that has
      // one.
      if (inputs[j].frame < 0) return false;
      std::int64_t p = parent_of(j);
      for (int hop = 0; hop < kMaxParentHops && p >= 0; ++hop) {
        if (inputs[std::size_t(p)].frame < 0) return false;
        p = parent_of(std::size_t(p));
      }
      return true;
    };

    // Each element's own rectangle from its animation frames, once a frame.
    nested_done.assign(n, 0);
    nested.resize(n);
    const auto own_rect = [&](std::size_t j) {
      const Control& e = controls[j];
      ElementState& es = screen.elements[j];
      const auto& frames = e.frames;
      const std::int64_t m = std::int64_t(frames.size());
      const bool precise = e.flags & 0x200u;
      const float f = inputs[j].value;
      // A value between two frames blends them: 2.25 lies a quarter of the way from frame 2 to
      // frame 3. The last test makes sure that frame k + 1 exists.
      if (precise && f >= 0 && f != std::floor(f) && std::floor(f) < float(m - 1)) {
        const std::size_t k = std::size_t(std::floor(f));
        const float w = f - float(k);
        if ((frames[k].flags & 1) && (frames[k + 1].flags & 1))
          for (int i = 0; i < 4; ++i)
            es.area[i] = frames[k].area[i] + (frames[k + 1].area[i] - frames[k].area[i]) * w;
        // The texture part and the texture cannot be blended, so they come from the lower frame.
        if (frames[k].flags & 4) es.uv = frames[k].uv;
        if (frames[k].flags & 8) es.texture = frames[k].tex_id;
        return;
      }
      std::int64_t k = inputs[j].frame;
      // Whole values and those in the last frame come here. The cast cuts towards zero, so -0.5
      // still means frame 0.
      if (precise) k = f > -1 && f < float(m) ? std::int64_t(f) : -1;
      // Without a frame the element keeps what an earlier one gave it, as its state lasts between
      // calls. In the same way a frame changes only the parts its flags name.
      if (k < 0 || k >= m) return;
      const auto& frame = frames[std::size_t(k)];
      if (frame.flags & 1) es.area = frame.area;
      if (frame.flags & 4) es.uv = frame.uv;
      if (frame.flags & 8) es.texture = frame.tex_id;
    };
    // The rectangle nested in its parents', at most 16 levels.
    const auto rect = [&](auto& self, std::size_t j, int depth) -> Rect {
      if (!nested_done[j]) {
        own_rect(j);
        // Marked before the parents are asked, so a ring of parents comes back to a finished entry
        // instead of recursing on.
        nested_done[j] = 1;
        nested[j] = screen.elements[j].area;
        if (const std::int64_t p = parent_of(j); p >= 0 && depth < kMaxParentHops) {
          const Rect pr = self(self, std::size_t(p), depth + 1);
          // The element's edges are shares of its parent's: 0.5 to 1 inside a parent from 0.2 to
          // 0.6 gives 0.4 to 0.6.
          Rect& r = nested[j];
          r = {pr[0] + (pr[2] - pr[0]) * r[0], pr[1] + (pr[3] - pr[1]) * r[1], pr[0] + (pr[2] - pr[0]) * r[2],
               pr[1] + (pr[3] - pr[1]) * r[3]};
        }
      }
      return nested[j];
    };

    cab_screens::ScreenPlane plane;
    plane.origin = screen.topleft;
    plane.across = screen.topright - screen.topleft;
    plane.down = screen.bottomright - screen.topright;
    const float l1 = glm::length(plane.across), l2 = glm::length(plane.down);
    // A side of no length becomes 1 here because emit_arrow divides by it.
    plane.across_length = l1 > 0 ? l1 : 1.0f;
    plane.down_length = l2 > 0 ? l2 : 1.0f;
    // Batches are shared within one screen only, since a batch carries a single area index.
    const std::size_t first_batch = batches.size();

    for (std::size_t j = 0; j < n; ++j) {
      const Control& e = controls[j];
      ElementState& es = screen.elements[j];
      const ElementInput& in = inputs[j];
      ScreenText* text = nullptr;
      // A hidden label is listed too, marked as not visible and with zero counts, which is why
      // this stands before the test of shown.
      if (e.type == 3 && in.text && in.text_length > 0) {
        if (text_count == texts.size()) texts.emplace_back();
        text = &texts[text_count++];
        text->display = display.id;
        text->element = j;
        text->text.assign(in.text, in.text_length);
        text->visible = shown(j);
        text->characters = text->glyphs = 0;
      }
      if (!shown(j)) continue;
      // Must come before the texture test: own_rect, called on the way, may change the element's
      // texture and its part.
      const Rect area = rect(rect, j, 0);
      if (es.texture < 0 || std::size_t(es.texture) >= es.textures.size()) continue;
      if (in.blink > 0) {
        // The phase runs over two half-periods and the element shows in the first: with 0.5, a
        // phase of 0.7 is dark, and 1.2 wraps to 0.2 and is lit.
        es.blink += dt;
        if (es.blink >= 2 * in.blink) es.blink = std::fmod(es.blink, 2 * in.blink);
        if (es.blink > in.blink) continue;
      }
      const std::uint32_t argb = e.subcolour;
      // Red and blue change places: 0xFF112233 becomes 0xFF332211. Without the flag the colour is
      // plain white.
      plane.colour = cab_screens::abgr_bytes(
          (e.flags & 0x100u) ? (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16)
                             : 0xFFFFFFFFu);
      const core::VirtualPath& texture = es.textures[std::size_t(es.texture)];
      const bool lit = e.shader == 3 || e.shader == 4 || e.shader == 6;
      // Only the last batch is looked at. Joining an earlier one would draw this element beneath
      // those that came between.
      const bool reused = batches.size() > first_batch && batches.back().texture.key == texture.key &&
                          batches.back().blended == lit;
      if (!reused) {
        CabScreen& batch = new_batch(batches);
        batch.texture = texture;
        batch.blended = lit;
        batch.area = area_index;
      }
      ScreenVertices& out = batches.back().vertices;
      const std::int64_t p = parent_of(j);
      switch (e.type) {
        case 0:
          plane.quad(out, area, es.uv);
          break;
        case 1: {
          if (e.anim_time != 0) {
            // The value nears its target by at most this step: dt 0.1, a range value of 270 and an
            // animation time of 2 give 13.5. The absolute value keeps the clamp's bounds in order
            // when one of them is negative.
            const float step = std::abs(dt * e.value_range[3] / e.anim_time);
            es.value += std::clamp(in.value - es.value, -step, step);
          } else {
            es.value = in.value;
          }
          cab_screens::emit_arrow(plane, e, es.value, area, es.uv, out);
          break;
        }
        case 3: {
          if (!in.text || in.text_length == 0) break;
          // The rect call above fills this entry on its way through the parents.
          const Rect* parent_rect = p >= 0 ? &nested[std::size_t(p)] : nullptr;
          const cab_screens::LabelCount count = cab_screens::emit_label(
              plane, e, es.ascii_glyphs, in.text, in.text_length, area, es.uv, parent_rect, out);
          if (text) {
            text->characters = count.characters;
            text->glyphs = count.glyphs;
          }
          break;
        }
        case 4: {
          if (e.anim_time != 0) {
            // Unlike the arrow's, the bar's pace does not depend on its range: it covers one unit
            // of value in anim_time.
            const float step = std::abs(dt / e.anim_time);
            es.value += std::clamp(in.value - es.value, -step, step);
          } else {
            es.value = in.value;
          }
          cab_screens::emit_bar(plane, e, es.value, area, es.uv, out);
          break;
        }
        case 5:
          // The state itself is the set of lit cells. As a negative one hides the element, the
          // highest bit is never set here.
          cab_screens::emit_grid(plane, e, in.frame, area, es.uv, out);
          break;
        case 6:
          cab_screens::emit_sector(plane, e, in.value, area, es.uv, out);
          break;
        default:
          break;
      }
      // An element may add no vertices, such as a label without text. A batch opened for it goes
      // back to the spares, so no empty one is left to draw.
      if (!reused && batches.back().vertices.empty()) {
        spare_batches().push_back(std::move(batches.back()));
        batches.pop_back();
      }
    }
  }
  // Drops the entries left over from a frame that had more texts.
  texts.erase(texts.begin() + std::ptrdiff_t(text_count), texts.end());
}

void recycle_screen_batches(std::vector<CabScreen>& batches) {
  // Last first, so that the next frame takes each batch back in the same order.
  std::vector<CabScreen>& spare = spare_batches();
  for (auto batch = batches.rbegin(); batch != batches.rend() && spare.size() < kMaxSpareBatches; ++batch)
    spare.push_back(std::move(*batch));
  batches.clear();
}

}  // namespace tarvelo::viewer

/*
 * Turns a frame's submitted instances into instanced draw entries for the camera and into caster
 * groups for shadows. Candidates, one for each primitive and pass it enters, are listed in pass
 * order first; grouping then makes entries that point into a shared array of (instance, draw slot)
 * pairs. Grouping works on runs of equal pass numbers, so it relies on the order the candidates
 * were built in. The shadow builder reads the submissions alone and has its own table and scratch
 * lists. Both builders keep their scratch storage as members, so one object can serve only one
 * call at a time.
 */
#include "draw_list_builder.h"

#include "tarvelo/renderer/models/model_pipelines.h"
#include "tarvelo/renderer/models/shape_material.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <numeric>

namespace tarvelo::renderer {

namespace {

// Marks a candidate that joined no group; group indices count up from 0, so they do not meet this
// value.
constexpr uint32_t not_grouped = ~0u;
constexpr uint64_t seed_plain = 0x165667B19E3779F9ULL;
constexpr uint64_t seed_alpha_test = 0x6FB00678171561DDULL;

bool alpha_kind(const RenderModel::Primitive& p) {
  return p.material.shader_kind == 3 || p.material.shader_kind == 4;
}

// A level past the model's lists gives null, which callers treat as an instance with nothing to
// draw.
const std::vector<uint32_t>* level_list(const ModelInstance& instance) {
  const auto& lists = instance.model->level_lists;
  return instance.level < lists.size() ? &lists[instance.level] : nullptr;
}

bool hidden(const FrameSubmissions& frame, const ModelInstance& instance, const RenderModel::Primitive& p) {
  return instance.hidden_count != 0 &&
         part_listed(frame.hidden_parts, instance.hidden_first, instance.hidden_count, p.node);
}

// The chooser is called only for instances with overrides or self-lit parts; the others take the
// primitive's ready bind group without the indirect call.
WGPUBindGroup bind_group(const BindGroupChooser& choose, const ModelInstance& instance,
                         const RenderModel::Primitive& p) {
  if (instance.texture_overrides_count == 0 && instance.self_lit_count == 0) return p.bind_group;
  return choose(instance, p);
}

// Calls visit(primitive) for every primitive of the instance's level that is not hidden.
template <class Visit>
void each_primitive(const FrameSubmissions& frame, const ModelInstance& instance, Visit&& visit) {
  const std::vector<uint32_t>* list = level_list(instance);
  if (!list) return;
  const std::vector<RenderModel::Primitive>& primitives = instance.model->primitives;
  for (uint32_t index : *list) {
    const RenderModel::Primitive& p = primitives[index];
    if (!hidden(frame, instance, p)) visit(p);
  }
}

}  // namespace

// The range is clamped to the list and summed as size_t, so it can neither read past the end nor
// wrap in 32 bits. With 5 entries, first 3 and count 4, only entries 3 and 4 are compared; a first
// of 5 or more finds nothing.
bool part_listed(const std::vector<uint32_t>& parts, uint32_t first, uint32_t count, uint32_t node) {
  const size_t end = std::min<size_t>(size_t(first) + count, parts.size());
  for (size_t i = first; i < end; ++i)
    if (parts[i] == node) return true;
  return false;
}

void DrawListBuilder::build_candidates(int path, const FrameSubmissions& frame,
                                       const BindGroupChooser& choose, std::vector<FrameCandidate>& out) {
  out.clear();
  if (path == 1)
    path1(frame, choose, out);
  else
    path0(frame, choose, out);
}

// Pass numbers here are 0 for opaque, 1 for alpha-tested, 2 for blended and 3 for late. Opaque
// candidates are appended during the walk and the rest afterwards, so the pass numbers rise
// through the output, as group() needs.
void DrawListBuilder::path1(const FrameSubmissions& frame, const BindGroupChooser& choose,
                            std::vector<FrameCandidate>& out) {
  // One walk over the instances: opaque candidates go straight out, the alpha-tested and blended
  // ones and the late instances follow in their own rounds.
  blended_.clear();
  alpha_tested_.clear();
  late_.clear();
  const std::vector<ModelInstance>& instances = frame.instances;
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const ModelInstance& instance = instances[i];
    // Shadow-only instances make no camera candidates; ShadowGroupBuilder still takes them.
    if (instance.shadow_only) continue;
    if (instance.late) {
      late_.push_back(i);
      continue;
    }
    each_primitive(frame, instance, [&](const RenderModel::Primitive& p) {
      if (!alpha_kind(p)) {
        out.push_back({&p, instance.model, false, p.material.depth_write, false, i, 0,
                       bind_group(choose, instance, p)});
      } else if (p.material.alpha_tested) {
        alpha_tested_.push_back(
            {&p, instance.model, false, p.material.depth_write, true, i, 1, bind_group(choose, instance, p)});
      } else {
        // The squared length is enough because it is only compared: centres 3 and 5 units from the
        // eye give 9 and 25, so the second is drawn first.
        const glm::vec3 centre = glm::vec3(instance.transform * glm::vec4(p.centre, 1.0f)) - frame.eye;
        blended_.push_back(
            {{&p, instance.model, true, p.material.depth_write, false, i, 2, bind_group(choose, instance, p)},
             glm::dot(centre, centre)});
      }
    });
  }
  out.insert(out.end(), alpha_tested_.begin(), alpha_tested_.end());
  // Farthest first; equal distances keep their submission order.
  std::stable_sort(blended_.begin(), blended_.end(),
                   [](const Blended& a, const Blended& b) { return a.distance > b.distance; });
  for (const Blended& b : blended_) out.push_back(b.candidate);
  for (uint32_t i : late_) {
    const ModelInstance& instance = instances[i];
    // Late instances are not sorted by distance or split by kind; their primitives follow
    // submission order, and blended and alpha-tested ones are told apart only by the flags.
    each_primitive(frame, instance, [&](const RenderModel::Primitive& p) {
      const bool alpha = alpha_kind(p);
      out.push_back({&p, instance.model, alpha && !p.material.alpha_tested, p.material.depth_write,
                     alpha && p.material.alpha_tested, i, 3, bind_group(choose, instance, p)});
    });
  }
}

void DrawListBuilder::path0(const FrameSubmissions& frame, const BindGroupChooser& choose,
                            std::vector<FrameCandidate>& out) {
  // An instance can enter only the pass of its alpha mode (-2, -1, 0 or 2) and, for modes 0 to 2,
  // pass 1; a late one only pass 3. Each pass takes its instances in submission order.
  const std::vector<ModelInstance>& instances = frame.instances;
  for (std::vector<uint32_t>& members : pass_members_) members.clear();
  // Slots of shadow-only and late instances may hold values from an earlier frame. They are not
  // read: shadow-only instances are in no pass list, and pass 3 skips the test that uses the mode.
  modes_.resize(instances.size());
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const ModelInstance& instance = instances[i];
    if (instance.shadow_only) continue;
    if (instance.late) {
      pass_members_[5].push_back(i);
      continue;
    }
    const int mode = instance.decal ? -2 : alpha_mode(instance.model->shader_mask, instance.object_flags);
    modes_[i] = int8_t(mode);
    // Lists are indexed by pass + 2. Mode 0 goes into lists 2 and 3, mode 2 into lists 4 and 3,
    // and mode -1 into list 1 alone. Mode 1 is left out here because the next line adds it to list
    // 3, and adding it twice would draw it twice.
    if (mode != 1) pass_members_[size_t(mode + 2)].push_back(i);
    if (mode >= 0) pass_members_[3].push_back(i);
  }
  for (int pass = -2; pass <= 3; ++pass) {
    for (uint32_t i : pass_members_[size_t(pass + 2)]) {
      const ModelInstance& instance = instances[i];
      const uint16_t mask = instance.model->shader_mask;
      each_primitive(frame, instance, [&](const RenderModel::Primitive& p) {
        // Pass 3 takes all visible primitives of late instances, whatever their material; the
        // other passes ask primitive_in_pass for each one, so an instance in two lists can split
        // its primitives between them.
        if (pass != 3 &&
            !primitive_in_pass(pass, modes_[i], mask, p.material.blend_bits, instance.object_flags))
          return;
        const uint32_t flags = material_blend_flags(p.material);
        out.push_back({&p, instance.model, flags == 1, p.material.depth_write, flags == 256, i, pass,
                       bind_group(choose, instance, p)});
      });
    }
  }
}

// Splits the candidates wherever the pass number changes. Entries are never reordered across such
// a boundary, so passes keep their drawing order. The ids array is shared by all runs, and
// first_instance counts from its start.
void DrawListBuilder::group(const std::vector<FrameCandidate>& candidates, bool merge,
                            std::vector<DrawListEntry>& draw_list, std::vector<glm::uvec2>& ids) {
  draw_list.clear();
  ids.clear();
  for (size_t begin = 0; begin < candidates.size();) {
    size_t end = begin + 1;
    while (end < candidates.size() && candidates[end].pass == candidates[begin].pass) ++end;
    group_run(candidates, begin, end, merge, draw_list, ids);
    begin = end;
  }
}

// Works in two stages: order-independent candidates are gathered into sorted groups, then the
// remaining ones are appended in their given order. Without merging the first stage is skipped and
// each candidate becomes an entry of its own.
void DrawListBuilder::group_run(const std::vector<FrameCandidate>& candidates, size_t begin, size_t end,
                                bool merge, std::vector<DrawListEntry>& draw_list,
                                std::vector<glm::uvec2>& ids) {
  const size_t n = end - begin;
  groups_.clear();
  model_order_.clear();
  group_of_.assign(n, not_grouped);
  if (merge) {
    table_.begin(n);
    const FrameCandidate* previous = nullptr;
    uint32_t previous_group = 0;
    for (size_t k = 0; k < n; ++k) {
      const FrameCandidate& c = candidates[begin + k];
      // These candidates depend on drawing order, so sorting them by pipeline would change the
      // picture; they wait for the second stage.
      if (c.blended || !c.depth_write || c.pass == 3) continue;
      uint32_t g = previous_group;
      // Instances of one model come one after another: most candidates repeat the last key.
      if (!previous || previous->primitive != c.primitive || previous->bind_group != c.bind_group ||
          previous->alpha_test != c.alpha_test) {
        bool added = false;
        g = table_.find_or_add(c.primitive, c.bind_group, c.alpha_test ? 1 : 0,
                               c.alpha_test ? seed_alpha_test : seed_plain, uint32_t(groups_.size()), added);
        if (added) {
          // The size is evaluated before the insertion, so the first model gets 0 and the next new
          // one 1; a model already seen keeps its number.
          const uint32_t model =
              model_order_.try_emplace(c.model, uint32_t(model_order_.size())).first->second;
          groups_.push_back(
              {pipeline_index(c.alpha_test, c.blended, c.depth_write), model, g, uint32_t(k), 0, 0});
        }
      }
      previous = &c;
      previous_group = g;
      ++groups_[g].size;
      group_of_[k] = g;
    }
  }

  if (!groups_.empty()) {
    order_.resize(groups_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // Sorting by pipeline first keeps entries of equal state together. The group number is unique
    // and breaks the last ties, so the result is the same on each run although std::sort is not
    // stable.
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
      const Group& x = groups_[a];
      const Group& y = groups_[b];
      if (x.pipeline != y.pipeline) return x.pipeline < y.pipeline;
      if (x.model != y.model) return x.model < y.model;
      return x.number < y.number;
    });
    for (uint32_t g : order_) {
      Group& group = groups_[g];
      const FrameCandidate& c = candidates[begin + group.first_candidate];
      // Each group reserves a block of ids here, and its entry records the start. The offset then
      // serves as a write cursor: groups of 3 and 2 on empty ids start at 0 and 3, and end at 3
      // and 5 after the next loop.
      group.offset = uint32_t(ids.size());
      draw_list.push_back({c.primitive, c.model, c.blended, c.depth_write, c.alpha_test, group.offset,
                           group.size, c.pass > 1, c.bind_group, c.pass == 3});
      ids.resize(ids.size() + group.size);
    }
    // Walking the candidates in their original order keeps instances within a group in submission
    // order.
    for (size_t k = 0; k < n; ++k) {
      if (group_of_[k] == not_grouped) continue;
      const FrameCandidate& c = candidates[begin + k];
      ids[groups_[group_of_[k]].offset++] = {c.instance, c.primitive->draw_slot};
    }
  }

  // Only the newest entry can be extended, so order is preserved: A, A, B, A gives three entries
  // with counts 2, 1 and 1. The newest entry's ids must also end where the array ends, because an
  // entry covers one unbroken range.
  for (size_t k = 0; k < n; ++k) {
    if (group_of_[k] != not_grouped) continue;
    const FrameCandidate& c = candidates[begin + k];
    const bool after_opaque = c.pass > 1, late = c.pass == 3;
    if (merge && !draw_list.empty()) {
      DrawListEntry& last = draw_list.back();
      if (last.primitive == c.primitive && last.bind_group == c.bind_group && last.blended == c.blended &&
          last.depth_write == c.depth_write && last.alpha_test == c.alpha_test &&
          last.after_opaque == after_opaque && last.late == late &&
          last.first_instance + last.instance_count == ids.size()) {
        ++last.instance_count;
        ids.push_back({c.instance, c.primitive->draw_slot});
        continue;
      }
    }
    draw_list.push_back({c.primitive, c.model, c.blended, c.depth_write, c.alpha_test, uint32_t(ids.size()),
                         1, after_opaque, c.bind_group, late});
    ids.push_back({c.instance, c.primitive->draw_slot});
  }
}

// A counting sort by group: the walk counts members and records (group, instance) pairs, running
// totals give each group its start, and a last walk places the instances.
void ShadowGroupBuilder::build(const FrameSubmissions& frame, std::vector<ShadowGroup>& groups,
                               std::vector<uint32_t>& instances, uint32_t& count) {
  groups.clear();
  members_.clear();
  // Hidden primitives are counted too, so this is an upper bound on the distinct keys the table
  // has to take.
  size_t keys = 0;
  for (const ModelInstance& instance : frame.instances)
    if (const std::vector<uint32_t>* list = level_list(instance)) keys += list->size();
  table_.begin(keys);
  const RenderModel::Primitive* previous = nullptr;
  uint32_t previous_flag = 0, previous_group = 0;
  for (uint32_t i = 0; i < frame.instances.size(); ++i) {
    const ModelInstance& instance = frame.instances[i];
    each_primitive(frame, instance, [&](const RenderModel::Primitive& p) {
      const bool alpha = alpha_kind(p);
      if ((alpha && !p.material.alpha_tested) || !p.material.depth_write) return;  // glass casts none
      const bool cutout = alpha;
      // Bit 0 is shadow-only and bit 1 is cutout, so a shadow-only cutout has flag 3. Keeping the
      // flag in the key stops casters that are also seen by the camera from sharing a group with
      // shadow-only ones.
      const uint32_t flag = (instance.shadow_only ? 1u : 0u) | (cutout ? 2u : 0u);
      // Successive instances often repeat the same primitive and flag, and then the table lookup
      // is skipped. The group uses the primitive's own bind group, so texture overrides do not
      // alter shadows.
      if (&p != previous || flag != previous_flag) {
        bool added = false;
        previous_group =
            table_.find_or_add(&p, p.bind_group, flag, flag * seed_plain, uint32_t(groups.size()), added);
        if (added) groups.push_back({&p, instance.model, p.bind_group, cutout, instance.shadow_only, 0, 0});
        previous = &p;
        previous_flag = flag;
      }
      ++groups[previous_group].count;
      members_.push_back({previous_group, i});
    });
  }
  // Counts of 2 and 3 give starts 0 and 2 and a total of 5. The cursors are a separate copy
  // because the groups must keep their starts for drawing.
  fill_.resize(groups.size());
  uint32_t total = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    groups[g].first = total;
    fill_[g] = total;
    total += groups[g].count;
  }
  instances.resize(total);
  for (const auto& [g, i] : members_) instances[fill_[g]++] = i;
  count = total;
}

}  // namespace tarvelo::renderer

// Searches below a block. Both are iterative: trees built by callers may be deeper than the parser allows.
#include "tarvelo/formats/text/text_blocks.h"

#include <deque>
#include <vector>

namespace tarvelo::formats {

// Children are stacked last to first so that they are popped in their stored order, which visits a
// block, then all below it, then its next sibling. The starting block itself is not tested.
const TextBlock* TextBlock::find_depth_first(std::string_view wanted) const {
  std::vector<const TextBlock*> pending;
  for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const TextBlock* block = pending.back();
    pending.pop_back();
    if (block->name == wanted) return block;
    for (auto it = block->children.rbegin(); it != block->children.rend(); ++it) pending.push_back(&*it);
  }
  return nullptr;
}

// The queue finishes one level before the next, so the shallowest match wins: in a ( x ( ) ) x (
// ), this returns the second x and find_depth_first the first.
const TextBlock* TextBlock::find_breadth_first(std::string_view wanted) const {
  std::deque<const TextBlock*> pending;
  for (const TextBlock& child : children) pending.push_back(&child);
  while (!pending.empty()) {
    const TextBlock* block = pending.front();
    pending.pop_front();
    if (block->name == wanted) return block;
    for (const TextBlock& child : block->children) pending.push_back(&child);
  }
  return nullptr;
}

}  // namespace tarvelo::formats

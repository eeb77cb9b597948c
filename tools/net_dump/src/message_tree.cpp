/*
 * Prints the packages of a byte string in their order, one line each, and goes into junction and
 * signal lists with two more spaces of indent per level. The recursion hands one flag down by
 * reference, so the notice about depth appears once however many lists are refused.
 */
#include <cstdio>
#include <map>

#include "tarvelo/net/message_table.h"
#include "tarvelo/tools/net_dump.h"

namespace tarvelo::tools {
namespace {

// Shown once per listing: a file of nested lists would otherwise overflow the stack.
void print_tree(net::ByteView bytes, std::uint16_t parent, unsigned depth, bool& told_too_deep) {
  const net::PackageList list = net::split_packages(bytes);
  const int indent = static_cast<int>(2 * depth);
  std::map<std::uint16_t, std::size_t> counts;
  for (const net::PackageRef& p : list.packages) {
    const std::string_view name = net::message_tag_name(p.tag, parent);
    const bool is_list = p.tag == net::tag::kJunctions || p.tag == net::tag::kSignals;
    const std::size_t count = ++counts[p.tag];
    // Below the top level a tag gets three lines and then one "...", so ten junctions take four
    // lines. A list whose own line is left out is still opened.
    if (count > 3 && depth != 0) {
      if (count == 4) std::printf("%*s...\n", indent, "");
    } else {
      const std::string shown = name.empty() ? "?" : std::string(name);
      // The six bytes of tag and length are counted in: a junction body of 9 bytes shows as 15.
      std::printf("%*s0x%04X %-20s %zu bytes\n", indent, "", p.tag, shown.c_str(), p.body.size() + 6);
    }
    if (!is_list) continue;
    // Lists met at depth 31 are opened to depth 32; those met at depth 32 are not.
    if (depth + 1 > kMaxTreeDepth) {
      if (!told_too_deep)
        std::printf("%*slists nested deeper than %u levels are not opened\n", indent, "", kMaxTreeDepth);
      told_too_deep = true;
      continue;
    }
    print_tree(p.body, p.tag, depth + 1, told_too_deep);
  }
  if (!list.error.empty()) std::printf("%*s%s\n", indent, "", list.error.c_str());
}

}  // namespace

void print_message_tree(net::ByteView bytes, std::uint16_t parent, unsigned depth) {
  bool told_too_deep = false;
  print_tree(bytes, parent, depth, told_too_deep);
}

}  // namespace tarvelo::tools

/*
 * Shows which virtual paths of an installation have more than one source and which source wins.
 * conflicts_command mounts the installation into a Vfs, prints a line for each source, then prints
 * the records that conflict_report builds from a snapshot of the index. The winner shown is the
 * last provider of a record, so the order of the holders must carry over unchanged.
 */
#include "tarvelo/tools/pack_commands.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"

#include <algorithm>
#include <iostream>

namespace tarvelo::tools {

namespace {

std::string provider_text(const core::Source& source) {
  return std::string(core::source_kind_name(source.kind)) + ":" + source.name;
}

}  // namespace

std::vector<OverriddenPath> conflict_report(const core::Vfs& vfs) {
  const auto index = vfs.snapshot();
  std::vector<OverriddenPath> report;
  for (const auto& [key, holders] : index->conflicts) {
    auto winner = index->files.find(key);
    // A key without a file entry has no spelling to show, so it is left out of the report.
    if (winner == index->files.end() || !winner->second.entry) continue;
    auto path = core::VirtualPath::parse(winner->second.entry->text);
    if (!path) continue;
    OverriddenPath record{*path, {}};
    for (const core::Source* source : holders) record.providers.push_back(provider_text(*source));
    report.push_back(std::move(record));
  }
  // Sorting by key makes the output independent of the order in which the index holds its
  // conflicts.
  std::sort(report.begin(), report.end(),
            [](const OverriddenPath& a, const OverriddenPath& b) { return a.path.key < b.path.key; });
  return report;
}

int conflicts_command(const Arguments& args) {
  if (args.positional.size() != 1) {
    print_pack_usage();
    return 64;
  }
  const std::filesystem::path root = core::utf8_to_path(args.positional[0]);
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  for (const core::SourceInfo& source : vfs.sources()) {
    std::cout << core::source_kind_name(source.kind) << '\t' << source.name << '\t' << source.entry_count
              << " files";
    if (!source.error.empty()) std::cout << "\terror: " << source.error;
    std::cout << '\n';
  }
  const auto report = conflict_report(vfs);
  for (const OverriddenPath& item : report) {
    std::cout << item.path.text << ':';
    for (const std::string& provider : item.providers) std::cout << ' ' << provider;
    std::cout << "  -> " << item.providers.back() << '\n';
  }
  std::cout << report.size() << " overridden paths\n";
  return 0;
}

}  // namespace tarvelo::tools

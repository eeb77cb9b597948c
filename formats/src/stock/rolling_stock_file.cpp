/*
 * Loads an engine or wagon file into a WagonDefinition. The text is decoded and lower-cased, its
 * comments are blanked, an optional extension file is merged in, and only then is the result
 * parsed. The brake distributor script comes last, since its name is known only after parsing. A
 * main file that cannot be read ends the load with an error, whereas a failing extension or script
 * leaves a parsed definition with a message in it.
 */
#include "tarvelo/formats/stock/rolling_stock_text.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/text/text_scan.h"

#include "wagon_parse.h"

namespace tarvelo::formats {
namespace {

// Offset of the "(" of the first `keyword (` at a word boundary, or npos.
std::size_t find_block_open(std::string_view text, std::string_view keyword) {
  // A hit inside a word or without a bracket after it is passed over. Searching for engine thus
  // skips `engineparameters (`, where a letter follows the keyword.
  for (std::size_t i = text.find(keyword); i != std::string_view::npos; i = text.find(keyword, i + 1)) {
    if (i > 0 && !is_blank(text[i - 1])) continue;
    std::size_t k = i + keyword.size();
    while (k < text.size() && is_blank(text[k])) ++k;
    if (k < text.size() && text[k] == '(') return k;
  }
  return std::string_view::npos;
}

// merge_extension passes the same three names to merge_stf_blocks, so the two lists have to agree.
const char* const extension_keywords[] = {"wagon", "engine", "engextended"};

// Why an extension text cannot be merged; empty when it can.
std::string extension_problem(std::string_view ext) {
  bool any = false;
  for (std::string_view keyword : extension_keywords) {
    auto body = find_stf_block(ext, keyword, {0, ext.size()});
    if (!body) continue;
    any = true;
    // Apart from blanks, the closing bracket must come right after the body; otherwise the block
    // was never closed and its extent cannot be relied on.
    std::size_t k = body->end;
    while (k < ext.size() && is_blank(ext[k])) ++k;
    if (k >= ext.size() || ext[k] != ')') return "unclosed " + std::string(keyword) + " block";
  }
  return any ? std::string() : "no wagon, engine or engextended block";
}

// Merges the extension file over the main text; the returned message tells why it could not be.
std::string merge_extension(const core::Vfs& vfs, const core::VirtualPath& path, std::string& main) {
  std::string ext_text = rts_extension_path(path.text);
  if (ext_text.empty()) return {};
  auto ext_path = core::VirtualPath::parse(ext_text);
  // Having no extension file is normal and gives no message. From here on the file exists, so each
  // failure is reported with its path.
  if (!ext_path || !vfs.exists(*ext_path)) return {};
  std::string error;
  auto bytes = vfs.read(*ext_path, &error);
  if (!bytes) return ext_path->text + ": " + (error.empty() ? "cannot be read" : error);
  auto ext = read_rolling_stock_text(*bytes, &error);
  if (!ext) return ext_path->text + ": " + error;
  // Comments go first, so that keywords and brackets inside them do not count in the check or the
  // merge.
  blank_stf_comments(*ext);
  // The check must precede the merge, which changes main in place; after a problem main is still
  // as it was.
  if (std::string problem = extension_problem(*ext); !problem.empty()) return ext_path->text + ": " + problem;
  merge_stf_blocks(main, *ext, {"wagon", "engine", "engextended"});
  return {};
}

// The script is looked up in the folder of the car. Either its text or an error is set, and
// neither when the car names no distributor. The bytes are kept undecoded.
void load_distributor(const core::Vfs& vfs, const core::VirtualPath& path, WagonDefinition& d) {
  const std::string& name = d.brakes.distributor;
  if (name.empty()) return;
  auto script = core::VirtualPath::parse(path.parent().text + "/" + name);
  if (!script) {
    d.brake_distributor_error = name + ": not found";
    return;
  }
  std::string error;
  if (auto bytes = vfs.read(*script, &error)) {
    d.brake_distributor_text = std::move(*bytes);
  } else {
    d.brake_distributor_error = name + ": " + (error.empty() ? std::string("not found") : error);
  }
}

}  // namespace

// When the parts form no valid path, the result is a default VirtualPath; check_consist_stock
// recognises it by its empty key.
core::VirtualPath trainset_file_path(std::string_view folder, std::string_view name, bool engine) {
  auto path = core::VirtualPath::parse("TRAINS/TRAINSET/" + std::string(folder) + "/" + std::string(name) +
                                       (engine ? ".eng" : ".wag"));
  return path ? *path : core::VirtualPath{};
}

// Puts rts in front of the extension: `a/b.wag` becomes `a/b.rtswag`. The result is empty when
// there is no dot, or when the last dot belongs to a folder name, as in `a.b/c`.
std::string rts_extension_path(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(path.substr(0, dot + 1)) + "rts" + std::string(path.substr(dot + 1));
}

// Puts the body of each extension block at the front of the same block in main. With `mass ( 50t
// )` merged into `wagon ( mass ( 40t ) )`, the 50t comes first in the text and is met first by a
// search. Nothing is removed from main.
void merge_stf_blocks(std::string& main, std::string_view ext, const std::vector<std::string>& keywords) {
  for (const std::string& keyword : keywords) {
    auto body = find_stf_block(ext, keyword, {0, ext.size()});
    if (!body || body->begin >= body->end) continue;
    std::string_view values = ext.substr(body->begin, body->end - body->begin);
    std::size_t open = find_block_open(main, keyword);
    if (open != std::string::npos && open + 1 < main.size()) {
      std::size_t at = open + 1;
      while (at < main.size() && is_blank(main[at])) ++at;
      main.insert(at, std::string(values) + "\r\n");
    } else {
      // Main has no such block, so a new one is added at its end.
      main += "\r\n" + keyword + " (\r\n" + std::string(values) + "\r\n)\r\n";
    }
  }
}

WagonDefinition load_rolling_stock_file(const core::Vfs& vfs, std::string_view folder, std::string_view name,
                                        bool engine) {
  auto failed = [&](std::string error) {
    WagonDefinition d;
    d.name = std::string(name);
    d.error = std::move(error);
    return d;
  };
  const core::VirtualPath path = trainset_file_path(folder, name, engine);
  std::string error;
  auto bytes = vfs.read(path, &error);
  if (!bytes) return failed(error.empty() ? "not found" : error);
  auto text = read_rolling_stock_text(*bytes, &error);
  if (!text) return failed(error);
  blank_stf_comments(*text);
  std::string extension_error = merge_extension(vfs, path, *text);
  WagonDefinition d = parse_prepared_wagon(*text);
  d.name = std::string(name);
  // The extension step comes first, so its failure is the first one; the main file is still used.
  if (!extension_error.empty()) d.error = extension_error;
  // Needs the distributor name that parsing put into d. A failure here goes to
  // brake_distributor_error and leaves d.error alone.
  load_distributor(vfs, path, d);
  return d;
}

}  // namespace tarvelo::formats

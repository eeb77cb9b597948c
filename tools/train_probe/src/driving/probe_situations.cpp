/*
 * Passes saving, listing and reading of situations on to the view and prints the outcome. Save and
 * read take their text from the raw request line, not from the fields, so blanks inside a name or
 * path survive.
 */
#include "driving/probe_situations.h"

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/train/situations/situation_text.h"

namespace tarvelo::tools::train_probe {
namespace {

// The request's text after its word, blanks at both ends cut: names and paths may hold blanks.
std::string after_word(std::string_view line) {
  // The four loops drop leading blanks, the word, the gap and the trailing blanks: "save  My run
  // \r" gives "My run", and a bare "save" gives an empty text.
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && !blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

std::string folder(ProbeContext& c, const Fields&) { return "folder " + c.view.situations_folder().string(); }

std::string save(ProbeContext& c, const Fields&) { return done(c.view.save_situation(after_word(c.line))); }

std::string situations(ProbeContext& c, const Fields&) {
  const std::vector<std::string> stems = c.view.list_situations();
  std::string line = "situations " + std::to_string(stems.size());
  for (const std::string& stem : stems) line += "\t" + stem;
  return line;
}

std::string read(ProbeContext& c, const Fields& f) {
  // More than two fields are fine, since a path with blanks is split into several.
  if (f.size() < 2) return "error usage: read PATH";
  return done(c.view.read_situation(after_word(c.line)));
}

std::string front(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: front ID";
  const simulation::Train* train = c.view.train_by_id(*id);
  // The front is asked for only when the train exists and has a network; failing either, or having
  // no front, ends in "front none".
  const auto at = train && train->network() ? train->front() : std::nullopt;
  if (!at) return "front none";
  return "front " + std::to_string(at->node) + " " + viewer::situation_offset_text(at->offset) + " " +
         (at->forward ? "1" : "0");
}

}  // namespace tarvelo::tools::train_probe

// The updater's JSON reader: whole documents, and values read from inside a text at a depth near
// the limit.

#include <tarvelo/fuzz/input.h>
#include <tarvelo/update/json.h>

#include <cstdlib>

namespace update = tarvelo::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarvelo::fuzz::as_text(data, size);
  if (const auto document = update::parse_json_document(text)) {
    (void)document->find("tag_name");
    (void)document->string_of("name");
    (void)document->number_of("size");
  }
  // The first byte picks where a value starts; the position never passes the end.
  update::JsonParser parser(text);
  parser.pos = size == 0 ? 0 : data[0] % size;
  (void)update::parse_json(parser, 60);
  if (parser.pos > parser.length) std::abort();
  return 0;
}

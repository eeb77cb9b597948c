#include "tarvelo/viewer/train/text/utf8_text.h"

#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::viewer {
namespace {

bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string to_utf8_text(std::u16string_view text) {
  // The bridge's conversion keeps a lone surrogate as it is, which is not UTF-8 and cannot be a
  // file name: it is replaced first.
  std::u16string units(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (high(units[i]) && i + 1 < units.size() && low(units[i + 1])) {
      ++i;
    } else if (high(units[i]) || low(units[i])) {
      units[i] = u'\uFFFD';
    }
  }
  return trainplugin::utf16_to_utf8(units);
}

}  // namespace tarvelo::viewer

/*
 * Compares names without regard to case by folding single UTF-16 units, for basic Latin, Latin-1
 * and Cyrillic capitals only.
 */
#include "tarvelo/dllhost/host/case_fold.h"

namespace tarvelo::dllhost {

char16_t fold_case(char16_t u) {
  if (u >= u'A' && u <= u'Z') return static_cast<char16_t>(u + 32);
  // 0x00D7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (u >= 0x00C0 && u <= 0x00DE && u != 0x00D7) return static_cast<char16_t>(u + 32);
  if (u >= 0x0410 && u <= 0x042F) return static_cast<char16_t>(u + 32);
  if (u >= 0x0400 && u <= 0x040F) return static_cast<char16_t>(u + 80);
  return u;
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && fold_case(a[i]) != fold_case(b[i])) return false;
  return true;
}

}  // namespace tarvelo::dllhost

/*
 * Turns the result of a consist check into one translated sentence for the user, or an empty
 * string when there is no fault.
 */
#include "tarvelo/viewer/shell/text/consist_fault_text.h"

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

std::string consist_fault_text(const formats::ConsistStockCheck& check) {
  switch (check.fault) {
    case formats::ConsistFault::none:
      return {};
    case formats::ConsistFault::not_found:
      return trf("The consist %s is not found.", check.detail.c_str());
    case formats::ConsistFault::unreadable:
      return trf("The consist cannot run: %s.", check.detail.c_str());
    case formats::ConsistFault::no_cars:
      return tr("The consist cannot run: it has no cars.");
    case formats::ConsistFault::missing_stock:
      return trf("The consist cannot run: its stock is not found: %s.", check.detail.c_str());
    case formats::ConsistFault::no_engine:
      return tr("The consist cannot run: it has no engine.");
  }
  // Reached only for a value outside the listed enumerators. Having no default lets compilers warn
  // when a new fault lacks its sentence.
  return {};
}

}  // namespace tarvelo::viewer

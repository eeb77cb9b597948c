/*
 * Counts a failure and writes its line to the stream the caller passes in.
 */
#include "tarvelo/tools/failure_report.h"

#include <ostream>

namespace tarvelo::tools {

int32_t failure_count = 0;

void report_failure(std::ostream& out, std::string_view route, std::string_view message) {
  ++failure_count;
  out << "  FAIL " << route << ": " << message << '\n';
}

}  // namespace tarvelo::tools

#pragma once
// The strict failures of a checker: one process-wide count and the "  FAIL " line that raises it.

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace tarvelo::tools {

// Never reset between routes: the exit code says whether any route failed.
extern int32_t failure_count;

void report_failure(std::ostream& out, std::string_view route, std::string_view message);

}  // namespace tarvelo::tools

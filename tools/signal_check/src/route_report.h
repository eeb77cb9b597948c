#pragma once
// One route's block of the report: configuration, scripts, world signals, and on request the
// listing, its comparison and the live run.

#include "tarvelo/tools/signal_check.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace tarvelo::core {
class Vfs;
}

namespace tarvelo::tools {

struct SignalCheckTotals {
  size_t scripts = 0;
  size_t with_errors = 0;
  size_t heads = 0;
  size_t failures = 0;
};

// `dump_file` is where this route's listing goes (empty: none).
void check_signal_route(const core::Vfs& vfs, const std::string& route, const SignalCheckOptions& options,
                        const std::string& dump_file, SignalCheckTotals& totals, std::ostream& out);

}  // namespace tarvelo::tools

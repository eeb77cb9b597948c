#pragma once
// Speed-recorder tapes written from and read to standard streams, for scripts that check the
// tape format from outside.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo::tools {

// --tape-write FOLDER NAME Y M D h m s: a tape started at that local time (month 1 to 12), one
// line per input line of the record's 30 members in order. Prints the tape's path.
int run_tape_write(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);
// --tape-read FILE: one read per input line, answered "CHANGED RECORDS UNREADABLE CONSUMED";
// at the end every record ("rec" and its members) and the summary.
int run_tape_read(const std::string& path, std::istream& in, std::ostream& out);

}  // namespace tarvelo::tools

#pragma once
// What a shape holds, node by node and draw by draw, and which primitive flags a folder of shapes
// uses.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_model.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// --shape: `args` are the shape's path and the detail options.
int shape_summary(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);
// The sections the options ask for, in their fixed order; indices out of range are never followed.
void shape_details(const formats::ShapeModel& shape, const std::vector<std::string>& args, std::ostream& out);
// The name is one of the comma-separated list's items; ASCII letter case is ignored, blanks are not.
bool name_in_list(std::string_view name, std::string_view list);
// Text from a file for a terminal: invalid UTF-8 as U+FFFD, control characters as \xNN.
std::string printable_text(std::string_view text);

// --prim-flags: `args` is the folder.
int prim_flags_survey(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err);

}  // namespace tarvelo::tools

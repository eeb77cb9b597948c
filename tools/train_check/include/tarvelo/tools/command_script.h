#pragma once
// The drive test's command scripts: timed lines that move cab switches, show controls and
// displays, set the world the DLLs see, enter cars, cut and couple the train and check values.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::simulation {
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::trainplugin {
class LegacyConsist;
}  // namespace tarvelo::trainplugin

namespace tarvelo::tools {

struct DllRun;

struct ScriptCommand {
  double time = 0;
  std::string name;
  std::vector<std::string> arguments;
  bool done = false;
};

// Lines of "TIME NAME ARGS..."; "#" starts a comment; a line without a readable time and name is
// skipped. Empty with "cannot read PATH" when the file does not open.
std::vector<ScriptCommand> read_command_script(const std::string& path, std::string& error);
// The same over a text.
std::vector<ScriptCommand> parse_command_script(std::string_view text);

// The named value of car `car`; NaN when the name is unknown or the value is not there.
double expect_value(std::string_view name, const trainplugin::LegacyConsist& consist, std::uint64_t car,
                    const simulation::Train& train);
bool compare_expect(double actual, std::string_view op, double expected);

// Every command due at the run's time, in file order, each once.
void run_due_commands(DllRun& run, std::ostream& out);
void run_command(DllRun& run, const ScriptCommand& command, std::ostream& out);
// Tells the host the new division of the cars after a cut or a couple.
void relayout_dll_consist(DllRun& run, std::string_view change, std::ostream& out);

}  // namespace tarvelo::tools

#pragma once
// The train checker: the entry with its mode table, the stock survey and the modes that test
// brakes, the brake pipe and textures. Results go to `out`, errors to `err`; each returns the
// exit code: 0 the check ran, 1 it found failures, 2 a command line or content that keeps it from
// starting.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/trains/train.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// The whole command line, program name first.
int run_train_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Every .con file (any letter case) under TRAINS/CONSISTS_RTS, then TRAINS/CONSISTS, in listing
// order with sub-folders expanded where they stand.
std::vector<core::VirtualPath> gather_consists(const core::Vfs& vfs);

// The consists, their stock files, and with `run` a test run of every fully loadable consist.
int stock_survey(const core::Vfs& vfs, const std::vector<core::VirtualPath>& consists, bool run,
                 std::ostream& out);

// The decoded texels of an ACE texture, RGBA8 row by row, into a file on disk.
int ace_raw(const core::Vfs& vfs, std::string_view texture, const std::string& output, std::ostream& out,
            std::ostream& err);

// --brake: `args` are the consist names and options after the speed.
int brake_test(const core::Vfs& vfs, const std::vector<core::VirtualPath>& consists, double kmh,
               std::vector<std::string> args, std::ostream& out, std::ostream& err);
// "dry" 1, "wet" 2, "snow" 3, "ice" 4, "leaves" 5, any other word 0; letter case matters.
uint8_t rail_condition_code(std::string_view word);

// --brake-ratio: one row per engine file of the named TRAINSET folders.
int brake_ratio_table(const core::Vfs& vfs, const std::vector<std::string>& folders, std::ostream& out);
// "slides" when the brake's share of the weight exceeds the adhesion, else "holds".
const char* slide_word(float value, float adhesion);
// A folder of TRAINS/TRAINSET given by its name or as TRAINS/TRAINSET/<folder> (either slash, any
// case, a trailing slash allowed): the folder's name, or empty when it names no such folder.
std::string trainset_folder_name(std::string_view given);

// --charge: the brake pipe of a standing train charged from empty, then after an emergency.
int charge_test(const core::Vfs& vfs, std::vector<std::string> args, std::ostream& out, std::ostream& err);
// "FOLDER/FILE" with one trailing "!" ignored; none, with the reason on `err`, when it does not load.
std::unique_ptr<formats::WagonDefinition> load_charge_stock(const core::Vfs& vfs, std::string_view spec,
                                                            bool engine, std::ostream& err);
// Steps the train until every mark of the phase is reached or 1800 s have passed.
void print_charge_table(simulation::Train& train, std::string_view title, std::ostream& out);
// "not in 30 min" for a negative time, else whole seconds rounded half up.
std::string charge_time_text(double seconds);

}  // namespace tarvelo::tools

// The C++ codec against the independent encoder and decoder of tests/tools/dllhost_wire.py: what
// the script writes decodes field for field into the samples and encodes back to the same bytes;
// what C++ writes the script decodes into its samples; the caps hold at the edge.

#include <gtest/gtest.h>
#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>
#include "tarvelo/test_support/paths.h"

#include <string>
#include <vector>

#include "sample_messages.h"

namespace tarvelo::dllhost {
namespace {

using test_support::quote;
using test_support::read_file;
using test_support::run;

// The script has two modes here: write fills a folder with encoded messages, check decodes the
// files of a folder and answers by its exit code.
const std::string kScript = test_support::source_dir() + "/dllhost/tests/tools/dllhost_wire.py";

// Joins the two arguments of read_outputs and write_outputs, since decode and encode pass one
// object to their callback.
struct DecodedOutputs {
  std::vector<UnitOutput> units;
  ConsistValues values;
};

// Decodes the whole of `bytes`; the flag when it failed.
template <class T, class Read>
bool decode(const std::string& bytes, T& out, Read read) {
  // Reader takes a 32-bit length, hence the cast.
  Reader r(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  read(r, out);
  // Leftover bytes count as failure, so a codec that skips a trailing field cannot pass. On
  // failure `out` keeps whatever was read before the error.
  return !r.overflow() && r.remaining() == 0;
}

// Writer is given no size, so the encoded value must fit in MAX_PAYLOAD bytes. Cutting the buffer
// to w.length() drops the unused zeros, which would otherwise break the byte comparisons.
template <class T, class Write>
std::string encode(const T& value, Write write) {
  std::string buffer(MAX_PAYLOAD, '\0');
  Writer w(buffer.data());
  write(w, value);
  buffer.resize(w.length());
  return buffer;
}

void read_outputs_pair(Reader& r, DecodedOutputs& o) { read_outputs(r, o.units, o.values); }
void write_outputs_pair(Writer& w, const DecodedOutputs& o) { write_outputs(w, o.units, o.values); }

// The script writes its files once for the whole suite; the tests only read that folder and put
// their own output elsewhere.
class PythonWire : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test_support::TempDir("tarvelo-dllhost-wire");
    ASSERT_EQ(run("python3 " + quote(kScript) + " write " + quote(folder_->path())), 0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // `name` is the file name without .bin and must match one the script's write mode produces.
  static std::string bytes(const std::string& name) { return read_file(folder_->path() / (name + ".bin")); }

  // Static because the suite-level functions run without a fixture object; valid from
  // SetUpTestSuite to TearDownTestSuite.
  static test_support::TempDir* folder_;
};
test_support::TempDir* PythonWire::folder_ = nullptr;

// Each message is decoded under ASSERT_TRUE first, because the .at() calls after it would throw on
// a list that was not read. The literal checks do not depend on the C++ sample builders, so they
// also catch a builder that is wrong in the same way as the codec.
TEST_F(PythonWire, MessagesDecodeFieldForFieldAndEncodeToTheSameBytes) {
  const std::string load_bytes = bytes("load_request");
  LoadRequest load;
  ASSERT_TRUE(decode(load_bytes, load, read_load_request));
  EXPECT_EQ(load.units.at(0).cab.switches.at(0).name, u"kran395");
  // A signed 16-bit reading of 0x8000 would give -32768 and fail here.
  EXPECT_EQ(load.units.at(0).aux_libraries.at(0).calls.at(0).flags, 0x8000);
  EXPECT_EQ(load.units.at(0).cab.displays.at(0).controls.at(0).sub_colour, 0xFF00FF00u);
  EXPECT_EQ(load, test::sample_load_request());
  EXPECT_EQ(encode(test::sample_load_request(), write_load_request), load_bytes);

  const std::string frame_bytes = bytes("frame_state");
  FrameState frame;
  ASSERT_TRUE(decode(frame_bytes, frame, read_frame_request));
  EXPECT_EQ(frame.track_items.at(0).station, u"Станция");
  EXPECT_EQ(frame.signals[1].at(1).signal_unit, 4);
  EXPECT_EQ(frame, test::sample_frame_state());
  EXPECT_EQ(encode(test::sample_frame_state(), write_frame_request), frame_bytes);

  const std::string layout_bytes = bytes("layout_request");
  LayoutRequest layout;
  ASSERT_TRUE(decode(layout_bytes, layout, read_layout_request));
  EXPECT_EQ(layout.trains.at(1).units.at(0).source, -2);
  EXPECT_EQ(layout, test::sample_layout_request());
  EXPECT_EQ(encode(test::sample_layout_request(), write_layout_request), layout_bytes);

  const std::string outputs_bytes = bytes("outputs");
  DecodedOutputs outputs;
  ASSERT_TRUE(decode(outputs_bytes, outputs, read_outputs_pair));
  EXPECT_EQ(outputs.units.at(0).events.at(0).text, u"Привет");
  // The second unit is a default UnitOutput, so 8 is the value cab_value starts with, not one a
  // sample sets.
  EXPECT_EQ(outputs.units.at(1).cab_value, 8);
  EXPECT_TRUE(outputs.units.at(2).dll_off);
  EXPECT_FALSE(outputs.units.at(2).dll_ready);
  EXPECT_EQ(outputs.units, test::sample_unit_outputs());
  EXPECT_EQ(outputs.values, test::sample_consist_values());
  EXPECT_EQ(
      encode(DecodedOutputs{test::sample_unit_outputs(), test::sample_consist_values()}, write_outputs_pair),
      outputs_bytes);
}

TEST_F(PythonWire, ScriptDecodesWhatCppEncodes) {
  // A folder of its own, so that check cannot read the files the script wrote itself.
  test_support::TempDir out("tarvelo-dllhost-cpp");
  test_support::write_file(out / "load_request.bin", encode(test::sample_load_request(), write_load_request));
  test_support::write_file(out / "frame_state.bin", encode(test::sample_frame_state(), write_frame_request));
  test_support::write_file(out / "layout_request.bin",
                           encode(test::sample_layout_request(), write_layout_request));
  test_support::write_file(
      out / "outputs.bin",
      encode(DecodedOutputs{test::sample_unit_outputs(), test::sample_consist_values()}, write_outputs_pair));
  EXPECT_EQ(run("python3 " + quote(kScript) + " check " + quote(out.path())), 0);
}

// Each cap is tried with two files, one holding exactly that many entries and one holding one
// more: 2000 cars pass and 2001 fail.
TEST_F(PythonWire, ListsReadAtTheirCapAndFailOneAbove) {
  EnterRequest enter;
  EXPECT_TRUE(decode(bytes("enter_cars_2000"), enter, read_enter_request));
  EXPECT_EQ(enter.cars.size(), 2000u);
  EXPECT_FALSE(decode(bytes("enter_cars_2001"), enter, read_enter_request));

  LoadRequest load;
  EXPECT_TRUE(decode(bytes("load_lights_16384"), load, read_load_request));
  EXPECT_EQ(load.units.at(0).lights.size(), 16384u);
  EXPECT_FALSE(decode(bytes("load_lights_16385"), load, read_load_request));
  // `load` still holds what the failed decode left, so the size check below relies on the reader
  // replacing old lists, not adding to them.
  EXPECT_TRUE(decode(bytes("load_shortcuts_64"), load, read_load_request));
  EXPECT_EQ(load.units.at(0).cab.switches.at(0).shortcut_states.size(), 64u);
  EXPECT_FALSE(decode(bytes("load_shortcuts_65"), load, read_load_request));

  DecodedOutputs outputs;
  EXPECT_TRUE(decode(bytes("outputs_diesel_16"), outputs, read_outputs_pair));
  EXPECT_EQ(outputs.units.at(0).diesel_parts.size(), 16u);
  // A fresh object, because `outputs` already holds 16 parts and would hide whether the failed
  // read made any. The unit itself must exist by then, or .at(0) throws.
  DecodedOutputs above;
  EXPECT_FALSE(decode(bytes("outputs_diesel_17"), above, read_outputs_pair));
  // The list above its cap was never made.
  EXPECT_TRUE(above.units.at(0).diesel_parts.empty());
}

}  // namespace
}  // namespace tarvelo::dllhost

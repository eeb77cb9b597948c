// Every file of the demo installation is read by our own readers, with no error and no warning.

#include "demo_root.h"

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/sound/sound_script.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/formats/world/world_sound_file.h"
#include "tarvelo/formats/world/world_tile.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvelo::demo {
namespace {

using testing::demo_root;
using testing::vpath;
namespace fs = std::filesystem;

std::string lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for a negative char other than EOF,
  // which a byte above 127 can be. Names are compared in lower case so that a difference in case
  // alone is no fault.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// What the sound decoder the audio engine uses makes of a sound file: empty when it decodes to
// a mono or stereo stream of at least a tenth of a second.
std::string sound_fault(const std::string& bytes) {
  ma_decoder decoder;
  // Zero channels and zero rate ask the decoder to keep the file's own values, so the checks below
  // judge the file and not a conversion.
  const ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 0, 0);
  // The decoder reads from bytes in place, so the string has to live until the uninit. When the
  // initialisation fails there is nothing to release.
  if (ma_decoder_init_memory(bytes.data(), bytes.size(), &config, &decoder) != MA_SUCCESS)
    return "does not decode";
  ma_uint64 frames = 0;
  const ma_result length = ma_decoder_get_length_in_pcm_frames(&decoder, &frames);
  // Copied out before the decoder is released, so the returns after this point need no clean-up.
  const ma_uint32 channels = decoder.outputChannels, rate = decoder.outputSampleRate;
  ma_decoder_uninit(&decoder);
  if (length != MA_SUCCESS || channels < 1 || channels > 2 || rate == 0) return "no length, channels or rate";
  // At 44100 frames a second the shortest sound accepted is 4410 frames.
  if (frames < rate / 10) return "shorter than a tenth of a second";
  return "";
}

// Reads one file with the reader of its kind; returns the problems found, or "no reader".
class Reader {
 public:
  // Keeps a reference, so the file system has to outlive the Reader.
  explicit Reader(const core::Vfs& vfs) : vfs_(vfs) {}

  // Picks the reader by extension, in lower case, and by name for two .dat files. The problems are
  // cleared at the start and returned by value, so one Reader serves many files and each result
  // belongs to its file alone.
  std::vector<std::string> read(const std::string& rel) {
    problems_.clear();
    const core::VirtualPath path = vpath(rel);
    const std::string name = lower(std::string(path.file_name()));
    const std::string ext = lower(std::string(path.extension()));
    const core::VirtualPath folder = path.parent();
    if (ext == ".s") {
      const auto body = formats::load_shape_file(vfs_, path);
      check(body.ok, body.error);
      if (body.ok) {
        const auto model = formats::parse_binary_shape(body.body);
        // A shape that parses but has no draws or no images counts as a failure too.
        check(model.error.empty() && !model.draws.empty() && !model.images.empty(), model.error);
      }
    } else if (ext == ".sd") {
      // Only a descriptor that holds the cab interior block goes through the interior parser; the
      // ordinary descriptor checks below apply to it as well.
      if (const auto bytes = vfs_.read(path);
          bytes && lower(*bytes).find("esd_interior") != std::string::npos) {
        const formats::InteriorDetails interior = formats::parse_esd_interior(*bytes);
        check(interior.error.empty(), interior.error);
      }
      const auto sd = formats::load_sd_file(vfs_, path);
      check(sd.shape.has_value(), sd.error);
      if (sd.shape)
        check(lower(sd.shape->name) == lower(std::string(path.replace_extension(".s").file_name())),
              "names another shape: " + sd.shape->name);
    } else if (ext == ".ace") {
      const auto ace = formats::load_ace(vfs_, path);
      check(ace.image.has_value(), ace.error);
    } else if (name == "tsection.dat") {
      // Loaded as the route sees it, whichever folder this file was found in.
      const auto sections = formats::load_tsection(vfs_, vpath("ROUTES/Demo"));
      check(sections.error.empty() && !sections.shapes.empty(), sections.error);
    } else if (name == "sigcfg.dat") {
      const auto config = formats::load_signal_config(vfs_, folder);
      check(config.error.empty(), config.error);
      for (const auto& w : config.warnings) check(false, w);
    } else if (ext == ".dat") {  // the signal scripts that sigcfg.dat names
      // Reached only by .dat files other than the two named above, so those branches have to stay
      // before this one. A .dat file that the signal configuration does not list is reported,
      // which also catches a stray file.
      const auto config = formats::load_signal_config(vfs_, folder);
      check(std::find(config.script_files.begin(), config.script_files.end(),
                      std::string(path.file_name())) != config.script_files.end(),
            "not a script file of sigcfg.dat");
      const auto scripts = formats::load_signal_scripts(vfs_, folder, config);
      for (const auto& m : scripts.messages) check(false, m);
      check(!scripts.scripts.empty(), "no scripts");
      for (const auto& s : scripts.scripts) check(s.error.empty(), s.name + ": " + s.error);
    } else if (ext == ".rtsdb") {
      const auto units = formats::load_route_signal_database(vfs_, folder);
      check(units.error.empty() && !units.units.empty(), units.error);
    } else if (ext == ".trk") {
      const auto route = formats::find_route_file(vfs_, folder);
      check(route.error.empty() && route.route_id == "Demo", route.error);
      for (const auto& env : route.environments) {
        check(vfs_.exists(*folder.join("ENVFILES/" + env.file)), "environment file missing: " + env.file);
      }
    } else if (ext == ".tdb") {
      const auto db = formats::find_track_db(vfs_, folder);
      check(db.error.empty() && !db.nodes.empty(), db.error);
    } else if (ext == ".w") {
      const auto tile = formats::load_world_tile(vfs_, path);
      check(tile.error.empty() && !tile.objects.empty(), tile.error);
      for (const auto& w : tile.warnings) check(false, w);
    } else if (ext == ".ws") {
      const auto sounds = formats::load_world_sound_file(vfs_, path);
      check(sounds.error.empty() && !sounds.sources.empty(), sounds.error);
    } else if (ext == ".t") {
      read_terrain(path);
    } else if (ext == ".raw") {
      // Drops the last six characters, the extension and the two before it: tile_y.raw belongs to
      // tile.t.
      const std::string stem = std::string(path.file_name()).substr(0, path.file_name().size() - 6);
      check(vfs_.exists(*folder.join(stem + ".t")), "height buffer without its terrain tile");
    } else if (ext == ".env") {
      const auto env = formats::load_environment(vfs_, path);
      check(env.error.empty() && !env.sky_layers.empty(), env.error);
    } else if (ext == ".pat") {
      bool found = false;
      // The listing works on the route's folder, which is the parent of the one that holds the
      // path file. Its names carry no extension, so it is added before comparing.
      for (const auto& p : formats::list_route_paths(vfs_, folder.parent())) {
        if (lower(p.name + ".pat") != name) continue;
        found = true;
        check(p.error.empty() && !p.nodes.empty(), p.error);
      }
      check(found, "not listed among the route's paths");
    } else if (ext == ".act") {
      const auto act = formats::load_activity(vfs_, folder.parent(), std::string(path.file_name()));
      check(act.has_value(), "activity not found");
      if (act) check(act->activity.error.empty() && act->activity.player_service(), act->activity.error);
    } else if (ext == ".sms") {
      const auto sms = formats::load_sound_script(vfs_, path);
      // The flat wagon's own copy is meant not to read: the car must then stay silent.
      if (lower(path.text) == "trains/trainset/demoflat/sound/demoflat.sms") {
        // The check is turned round for this file: reading it without an error is the problem. The
        // early return keeps its expected error from being reported by the checks below.
        check(!sms.error.empty(), "the broken copy reads");
        return problems_;
      }
      check(sms.error.empty(), sms.error);
      for (const auto& k : sms.unknown_keywords) check(false, "unknown keyword " + k);
    } else if (ext == ".wav") {
      const auto bytes = vfs_.read(path);
      check(bytes.has_value(), "unreadable");
      if (bytes) {
        const std::string fault = sound_fault(*bytes);
        check(fault.empty(), fault);
      }
    } else if (ext == ".con") {
      // Takes off ".con", since consists are loaded by bare name.
      const std::string stem = std::string(path.file_name()).substr(0, path.file_name().size() - 4);
      const auto con = formats::load_consist(vfs_, stem);
      check(con.error.empty() && !con.entries.empty(), con.error);
    } else if (ext == ".eng" || ext == ".wag") {
      read_rolling_stock(path, ext == ".eng");
    } else if (ext == ".cvf") {
      // A 2D cab, which no program draws: its blocks must still close and hold its controls.
      const auto bytes = vfs_.read(path);
      formats::TextBlock root;
      std::string error;
      // The null test comes first so that bytes is not dereferenced when the file could not be
      // read.
      check(bytes && formats::parse_text_blocks(*bytes, root, &error), "unreadable: " + error);
      const formats::TextBlock* cab = root.find_depth_first("tr_cabviewfile");
      check(cab && cab->find_child("cabviewcontrols"), "no cab view controls");
    } else {
      // A new kind of file in the demo fails here until it is given a branch above.
      check(false, "no reader");
    }
    return problems_;
  }

 private:
  void check(bool ok, const std::string& what) {
    if (!ok) problems_.push_back(what.empty() ? std::string("failed without a message") : what);
  }

  // The loader wants tile coordinates, not a file name, so the names of the tiles from x = -2 to 2
  // in row 0 are made and compared with this one. A tile outside that strip is reported as
  // unmatched, so a larger route needs a wider search.
  void read_terrain(const core::VirtualPath& path) {
    bool matched = false;
    for (int x = -2; x <= 2; ++x) {
      const std::string stem = formats::terrain_tile_name(x, 0);
      if (lower(stem + ".t") != lower(std::string(path.file_name()))) continue;
      matched = true;
      const auto tile = formats::load_terrain_tile(vfs_, path.parent(), x, 0);
      check(tile.error.empty() && !tile.heights.empty(), tile.error);
    }
    check(matched, "not named after a tile of the route");
  }

  void read_rolling_stock(const core::VirtualPath& path, bool engine) {
    const std::string folder(path.parent().file_name());
    const std::string file(path.file_name());
    // The loader takes the folder's name and the file's name without its extension; .eng and .wag
    // are both four characters long.
    const auto car = formats::load_rolling_stock_file(vfs_, folder, file.substr(0, file.size() - 4), engine);
    check(car.error.empty(), car.error);
    check(car.brake_distributor_error.empty(), car.brake_distributor_error);
    check(car.mass > 0 && car.length > 0 && !car.shape.empty(), "no mass, size or shape");
    check(vfs_.exists(*path.parent().join(car.shape)), "shape missing: " + car.shape);
    // Holds both ways: an .eng file needs an engine block and a .wag file must not have one.
    check(car.engine.has_value() == engine, "engine block");
    check(car.type == (engine ? formats::WagonType::engine : formats::WagonType::freight), "wagon type");
    // An exterior sound is optional, but one that is named has to exist in the car's own SOUND
    // folder or in the shared one at the root.
    if (!car.exterior_sound.empty()) {
      check(vfs_.exists(*path.parent().join("SOUND/" + car.exterior_sound)) ||
                vfs_.exists(*core::VirtualPath::parse("SOUND/" + car.exterior_sound)),
            "sound missing: " + car.exterior_sound);
    }
  }

  const core::Vfs& vfs_;
  std::vector<std::string> problems_;
};

TEST(DemoRoot, EveryFileIsReadWithoutErrorOrWarning) {
  const auto vfs = testing::mount_demo_root();
  Reader reader(*vfs);
  size_t files = 0;
  std::set<std::string> kinds;
  for (const auto& entry : fs::recursive_directory_iterator(demo_root())) {
    if (!entry.is_regular_file()) continue;
    // The demo root is what gets mounted, so the path relative to it, with forward slashes, is
    // also the file's virtual path.
    const std::string rel = fs::relative(entry.path(), demo_root()).generic_string();
    ++files;
    kinds.insert(lower(entry.path().extension().string()));
    // ADD_FAILURE does not stop the test, so one run lists the problems of all files.
    for (const auto& problem : reader.read(rel)) ADD_FAILURE() << rel << ": " << problem;
  }
  EXPECT_GT(files, 60u);
  // Without this list a kind of file that the generator no longer writes would go unnoticed, since
  // the walk checks only what it finds. The 2D cab's .cvf has a reader but is not required here.
  for (const char* kind : {".s", ".sd", ".ace", ".dat", ".trk", ".tdb", ".w", ".ws", ".t", ".raw", ".env",
                           ".pat", ".act", ".sms", ".wav", ".con", ".eng", ".wag", ".rtsdb"}) {
    EXPECT_TRUE(kinds.count(kind)) << "the demo root has no " << kind << " file";
  }
}

}  // namespace
}  // namespace tarvelo::demo

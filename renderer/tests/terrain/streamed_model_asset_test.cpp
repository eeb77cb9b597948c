// Loading model assets off the main thread: shapes, descriptors, repaints, overrides, full-bright
// images, built forests and transfers, shared decoding in a batch and failures.

#include "built_route.h"
#include "content_folder.h"

#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;
using Names = std::vector<std::string>;

// The first value turns the night folder on and the last is fullbright_day; the tests below also
// set the second and third, which choose the season and snow folders.
const TextureVariant day{0, 1, 0, 0};

// The shape name inside stays x.s whichever file the text is written to, so the tests using it
// rely on the descriptor's path and not on the name in it.
std::string descriptor(int alternative) {
  return "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( x.s\n\tESD_Detail_Level ( 0 )\n\tESD_Alternative_Texture "
         "( " +
         std::to_string(alternative) + " )\n)\n";
}

// A texture that resolved to nothing gives "-", so a failed comparison prints a readable value
// instead of dereferencing an empty result.
std::string found_text(const ResolvedTexture& texture) { return texture.found ? texture.found->text : "-"; }

// Looks through the candidates, which include paths that do not exist, so a test can tell "never
// considered" from "considered and not found". The comparison is case-sensitive.
bool tried(const ResolvedTexture& texture, const std::string& text) {
  for (const core::VirtualPath& path : texture.candidates)
    if (path.text == text) return true;
  return false;
}

// Equal pixels would not prove sharing, so the test compares image addresses: one address across
// the batch, different ones for loads without a cache.
TEST(StreamedModelAsset, SeveralShapesOfABatchShareOneDecode) {
  ContentFolder folder;
  for (const char* name : {"SHAPES/a.s", "SHAPES/b.s", "SHAPES/c.s"}) folder.copy_fixture("cube.s", name);
  folder.copy_fixture("gradient32_dxt1.ace", "SHAPES/Textures/Cube.ace");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  // A reload batch: one task loads every model with the batch's own cache.
  std::vector<StreamedModelAsset> batch, single;
  // Each vector is filled by one task only, so the two tasks need no lock between them. The test
  // reads the vectors after wait().
  TaskPool pool(2);
  pool.run({[&] {
              // The cache ends with its task while the images are read long after, so the assets
              // themselves must keep the images alive.
              TextureDecodeCache cache;
              for (const char* name : {"SHAPES/a.s", "SHAPES/b.s", "SHAPES/c.s"})
                batch.push_back(load_streamed_model_asset(*vfs, vpath(name), {}, &cache, day));
            },
            [&] {
              for (const char* name : {"SHAPES/a.s", "SHAPES/b.s"})
                single.push_back(load_streamed_model_asset(*vfs, vpath(name), {}, nullptr, day));
            }});
  EXPECT_TRUE(pool.wait().empty());

  // The size must be right before batch[0] is used as the reference for the other assets.
  ASSERT_EQ(batch.size(), 3u);
  for (const StreamedModelAsset& asset : batch) {
    ASSERT_TRUE(asset.error.empty()) << asset.path.text << ": " << asset.error;
    ASSERT_EQ(asset.textures.size(), 1u);
    EXPECT_EQ(asset.textures[0].name, "Textures/Cube.ace");
    EXPECT_EQ(found_text(asset.textures[0]), "SHAPES/Textures/Cube.ace");
    ASSERT_TRUE(asset.textures[0].image) << asset.textures[0].error;
    EXPECT_EQ(asset.textures[0].image.get(), batch[0].textures[0].image.get()) << "decoded again";
  }
  EXPECT_EQ(batch[0].textures[0].image->width, 32u);
  // Loads without a batch cache decode on their own.
  ASSERT_EQ(single.size(), 2u);
  ASSERT_TRUE(single[0].textures[0].image && single[1].textures[0].image);
  EXPECT_NE(single[0].textures[0].image.get(), single[1].textures[0].image.get());
  // The addresses differ but the pixels agree: going without the cache costs a second decode and
  // changes nothing in the result.
  EXPECT_EQ(single[0].textures[0].image->pixels, batch[0].textures[0].image->pixels);
}

TEST(StreamedModelAsset, AFailedLoadReportsItsErrorWithoutBlockingTheCaller) {
  ContentFolder folder;
  folder.copy_fixture("cube.s", "SHAPES/good.s");
  // A header line followed by a body that holds no records, so the file is found and read and the
  // load fails on its content.
  folder.write("SHAPES/broken.s", "SIMISA@@@@@@@@@@JINX0s1b______\r\nnot records");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  auto start = [&](const char* name) {
    // The launch policy matters: a deferred task would never report ready to the zero-time waits
    // below. The task holds its own copies of the vfs pointer and the path, because start returns
    // before the load has finished.
    return std::async(std::launch::async, [vfs, path = vpath(name)] {
      return load_streamed_model_asset(*vfs, path, {}, nullptr, day);
    });
  };
  std::future<StreamedModelAsset> missing = start("SHAPES/missing.s");
  std::future<StreamedModelAsset> broken = start("SHAPES/broken.s");
  std::future<StreamedModelAsset> good = start("SHAPES/good.s");

  // The main thread only ever looks with zero-time waits, as it does once a frame.
  std::vector<StreamedModelAsset> done;
  // The deadline turns a load that never becomes ready into a failed size check instead of an
  // endless polling loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    // get() leaves the future invalid, so valid() keeps each result from being taken twice and
    // keeps wait_for off a future that has no state.
    for (std::future<StreamedModelAsset>* f : {&missing, &broken, &good})
      if (f->valid() && f->wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        done.push_back(f->get());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(done.size(), 3u);
  // Results arrive in whatever order the loads finish, so they are looked up by the path each
  // asset carries.
  std::map<std::string, std::string> errors;
  for (const StreamedModelAsset& asset : done) errors[asset.path.text] = asset.error;
  EXPECT_EQ(errors["SHAPES/missing.s"], "Not found: SHAPES/missing.s");
  EXPECT_FALSE(errors["SHAPES/broken.s"].empty());
  EXPECT_EQ(errors["SHAPES/good.s"], "");
}

// On the pool: run hands the loads over and returns while they still wait (a blocking run would
// never reach the gate), and a failed load comes back as its asset's error, not as a failed task.
TEST(StreamedModelAsset, FailedLoadsOnThePoolAreResultsNotFailures) {
  ContentFolder folder;
  folder.write("SHAPES/broken.s", "SIMISA@@@@@@@@@@JINX0s1b______\r\nnot records");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  std::promise<void> gate;
  // Shared, because both tasks wait on the same gate and a plain std::future cannot be copied into
  // each of them.
  const std::shared_future<void> open = gate.get_future().share();
  // Each asset is written by one task and read after wait(). Declared before the pool, they also
  // outlive it.
  StreamedModelAsset missing, broken;
  TaskPool pool(2);
  pool.run({[&, open] {
              open.wait();
              missing = load_streamed_model_asset(*vfs, vpath("SHAPES/missing.s"), {}, nullptr, day);
            },
            [&, open] {
              open.wait();
              broken = load_streamed_model_asset(*vfs, vpath("SHAPES/broken.s"), {}, nullptr, day);
            }});
  gate.set_value();
  // wait() gives the failures of the tasks themselves; both loads failed, yet the list is empty
  // because the errors travel in the assets.
  EXPECT_TRUE(pool.wait().empty());
  EXPECT_EQ(missing.error, "Not found: SHAPES/missing.s");
  EXPECT_FALSE(broken.error.empty());
  EXPECT_TRUE(broken.textures.empty());
}

TEST(StreamedModelAsset, KindsAndErrorsOfPaths) {
  ContentFolder folder;
  // The file parses as a repaint but its Shape names nothing, which sets it apart from the
  // unreadable gone.REPAINT below.
  folder.write("TRAINS/T/CAR/empty.repaint", "SIMISA@@@@@@@@@@JINX0t1t______\n\nRepaint ( Shape ( ) )\n");
  const auto vfs = folder.mount();
  struct Case {
    const char* path;
    const char* error;
  };
  // Letter case decides for forests but not for repaints: w.Forest is looked up as a shape, while
  // gone.REPAINT still gets a repaint's error. w.forest has no number before its extension, unlike
  // w+000000+000000.3.forest in the last test.
  for (const Case& c :
       {Case{"ROUTES/R/w.Forest", "Not found: ROUTES/R/w.Forest"},  // a shape, not a forest
        Case{"ROUTES/R/w.forest", "not a forest path"}, Case{"ROUTES/R/w.transfer", "not a transfer path"},
        Case{"TRAINS/T/CAR/gone.REPAINT", "cannot read the repaint"},
        Case{"TRAINS/T/CAR/empty.repaint", "a repaint without a Shape"}}) {
    const StreamedModelAsset asset = load_streamed_model_asset(*vfs, vpath(c.path), {}, nullptr, day);
    EXPECT_EQ(asset.error, c.error) << c.path;
    // A failed asset still carries the path as it was requested, so the caller can match the
    // failure to its request.
    EXPECT_EQ(asset.path.text, c.path);
    EXPECT_TRUE(asset.textures.empty());
  }
}

TEST(StreamedModelAsset, FullBrightImagesKeepTheirDayTextureAtNight) {
  ContentFolder folder;
  folder.copy_fixture("lamp.s", "SHAPES/lamp.s");
  folder.write("SHAPES/lamp.sd", descriptor(256));
  folder.copy_fixture("cube.s", "SHAPES/cube.s");
  folder.write("SHAPES/cube.sd", descriptor(256));
  // Every texture exists both as a day and as a night file, so the choice shows the rule at work
  // and not a fallback for a missing file.
  for (const char* name :
       {"SHAPES/Textures/Lamp.ace", "SHAPES/Textures/NIGHT/Lamp.ace", "SHAPES/Body.ace",
        "SHAPES/NIGHT/Body.ace", "SHAPES/Textures/Cube.ace", "SHAPES/Textures/NIGHT/Cube.ace"})
    folder.copy_fixture("alpha20x12_rgba.ace", name);
  const auto vfs = folder.mount();
  const TextureVariant night_keep{1, 1, 0, 1};

  const StreamedModelAsset lamp =
      load_streamed_model_asset(*vfs, vpath("SHAPES/lamp.s"), {}, nullptr, night_keep);
  ASSERT_TRUE(lamp.error.empty()) << lamp.error;
  EXPECT_EQ(lamp.alternative_texture, 256);
  EXPECT_TRUE(lamp.has_fullbright);
  EXPECT_EQ(lamp.variant_folders, Names{"NIGHT"});
  // night_folders gets an extra entry that variant_folders lacks. It appears for a shape with
  // full-bright images when fullbright_day is on; the two loads below each lack one of these
  // conditions and list NIGHT alone.
  EXPECT_EQ(lamp.night_folders, (Names{"NIGHT", "fullbright-day"}));
  ASSERT_EQ(lamp.textures.size(), 2u);
  EXPECT_EQ(found_text(lamp.textures[0]), "SHAPES/Textures/Lamp.ace");
  // The night file exists, so it must be left out of the candidates altogether, not merely come
  // later in them.
  EXPECT_FALSE(tried(lamp.textures[0], "SHAPES/Textures/NIGHT/Lamp.ace"));
  EXPECT_EQ(found_text(lamp.textures[1]), "SHAPES/NIGHT/Body.ace");
  // The light materials as the shape file has them, one per vertex state; the override test below
  // shows that they stay so when a state is changed.
  EXPECT_EQ(lamp.previous_light_materials, (std::vector<int32_t>{-5, -8}));

  // Without fullbright_day every image takes its night variant.
  const StreamedModelAsset plain_night =
      load_streamed_model_asset(*vfs, vpath("SHAPES/lamp.s"), {}, nullptr, {1, 1, 0, 0});
  EXPECT_EQ(found_text(plain_night.textures[0]), "SHAPES/Textures/NIGHT/Lamp.ace");
  EXPECT_EQ(plain_night.night_folders, Names{"NIGHT"});

  // An image drawn by a full-bright and an ordinary state counts as ordinary.
  const StreamedModelAsset cube =
      load_streamed_model_asset(*vfs, vpath("SHAPES/cube.s"), {}, nullptr, night_keep);
  ASSERT_TRUE(cube.error.empty()) << cube.error;
  EXPECT_FALSE(cube.has_fullbright);
  EXPECT_EQ(cube.night_folders, Names{"NIGHT"});
  EXPECT_EQ(found_text(cube.textures[0]), "SHAPES/Textures/NIGHT/Cube.ace");
}

TEST(StreamedModelAsset, MaterialOverridesChangeTheClassification) {
  ContentFolder folder;
  folder.copy_fixture("lamp.s", "SHAPES/lamp.s");
  // The override file is named after the whole shape file name with .tarvelo added. It sets the
  // light material of prim state 1 to -5, where the shape itself has -8.
  folder.write(
      "SHAPES/lamp.s.tarvelo",
      "TarveloShapeOverride ( 1 PrimState ( 1 LightMaterial ( -5 ) ) )\n");  // lamp no longer full-bright
  const auto vfs = folder.mount();
  const StreamedModelAsset asset = load_streamed_model_asset(*vfs, vpath("SHAPES/lamp.s"), {}, nullptr, day);
  ASSERT_TRUE(asset.error.empty()) << asset.error;
  EXPECT_FALSE(asset.has_fullbright);
  // Still the values from before the override: the second one stays -8 although the state now
  // holds -5.
  EXPECT_EQ(asset.previous_light_materials, (std::vector<int32_t>{-5, -8}));
  // An override addresses a prim state but the material sits in the vertex state it points to, so
  // the test follows the index. A negative index must be ruled out before the cast to size_t makes
  // it huge.
  const int32_t state = asset.shape.prim_states[1].vtx_state;
  ASSERT_GE(state, 0);
  EXPECT_EQ(asset.shape.vtx_states[size_t(state)].light_material, -5);
}

TEST(StreamedModelAsset, NoDescriptorMeansNoVariants) {
  ContentFolder folder;
  folder.copy_fixture("cube.s", "SHAPES/cube.s");
  folder.copy_fixture("alpha20x12_rgba.ace", "SHAPES/Textures/Cube.ace");
  // A variant file is present and the variant below switches everything on, so only the absent
  // descriptor can keep SNOW from being used.
  folder.copy_fixture("alpha20x12_rgba.ace", "SHAPES/Textures/SNOW/Cube.ace");
  const auto vfs = folder.mount();
  const StreamedModelAsset asset =
      load_streamed_model_asset(*vfs, vpath("SHAPES/cube.s"), {}, nullptr, {1, 3, 1, 1});
  ASSERT_TRUE(asset.error.empty()) << asset.error;
  EXPECT_EQ(asset.alternative_texture, 0);
  EXPECT_TRUE(asset.variant_folders.empty());
  EXPECT_EQ(found_text(asset.textures[0]), "SHAPES/Textures/Cube.ace");
  // The list is in lower case and includes files that do not exist, here the descriptor, the
  // override and two texture candidates, so that their later appearance can be noticed as well.
  EXPECT_EQ(asset.watched_files(),
            (Names{"shapes/cube.s", "shapes/cube.sd", "shapes/cube.s.tarvelo", "shapes/textures/cube.ace",
                   "shapes/textures/textures/cube.ace", "textures/textures/cube.ace"}));
}

TEST(StreamedModelAsset, RepaintDrawsItsShapeWithReplacedTextures) {
  ContentFolder folder;
  folder.copy_fixture("cube.s", "TRAINS/T/CAR/cube.s");
  // The second LightSource is empty and still counts, which is why two are expected below.
  folder.write(
      "TRAINS/T/CAR/cube.sd",
      "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( cube.s\n\tESD_Alternative_Texture ( 1 )\n"
      "\tESD_LightSources ( LightSource ( colour ( ff00ff00 ) position ( 1 2 3 ) ) LightSource ( ) )\n)\n");
  // The replaced name is written with a backslash and still matches the shape's Textures/Cube.ace.
  // The second TextureReplace has one name instead of a pair and has no effect.
  folder.write("TRAINS/T/RED/red.REPAINT",
               "SIMISA@@@@@@@@@@JINX0t1t______\n\nRepaint (\n\tShape ( ../CAR/cube.s )\n"
               "\tTextureReplace ( \"Textures\\\\Cube.ace\" Textures/red.ace )\n\tTextureReplace ( "
               "ignored.ace )\n)\n");
  // Placed in the last folder searched, so it is found only after every earlier candidate has
  // failed. It is 32 pixels wide and the original Cube.ace 20, so the width below shows which one
  // was decoded.
  folder.copy_fixture("gradient32_dxt1.ace", "TRAINS/T/CAR/TEXTURES/Textures/red.ace");
  folder.copy_fixture("alpha20x12_rgba.ace", "TRAINS/T/CAR/Textures/Cube.ace");
  const auto vfs = folder.mount();

  const StreamedModelAsset asset =
      load_streamed_model_asset(*vfs, vpath("TRAINS/T/RED/red.REPAINT"), {}, nullptr, day);
  ASSERT_TRUE(asset.error.empty()) << asset.error;
  ASSERT_EQ(asset.extra_files.size(), 2u);
  // The shape comes first and the descriptor second. The ../CAR part is resolved from the
  // repaint's own folder.
  EXPECT_EQ(asset.extra_files[0].text, "TRAINS/T/CAR/cube.s");
  EXPECT_EQ(asset.extra_files[1].text, "TRAINS/T/CAR/cube.sd");
  EXPECT_EQ(asset.alternative_texture, 1);    // the shape's descriptor
  ASSERT_EQ(asset.light_sources.size(), 2u);  // copied from it as they are
  EXPECT_EQ(asset.light_sources[0].colour, 0xff00ff00u);
  EXPECT_EQ(asset.light_sources[0].position[2], 3.0f);
  ASSERT_EQ(asset.textures.size(), 1u);
  const ResolvedTexture& texture = asset.textures[0];
  // The texture keeps the name the shape gives it; the replacement shows only in the candidates
  // and the file found.
  EXPECT_EQ(texture.name, "Textures/Cube.ace");
  std::vector<std::string> candidates;
  for (const core::VirtualPath& path : texture.candidates) candidates.push_back(path.text);
  // The repaint's folder is searched before the shape's, each as the folder itself, its TEXTURES
  // and the TEXTURES beside it. Both cars share TRAINS/T/TEXTURES, which is listed once, so six
  // places give five candidates.
  EXPECT_EQ(candidates, (Names{"TRAINS/T/RED/Textures/red.ace", "TRAINS/T/RED/TEXTURES/Textures/red.ace",
                               "TRAINS/T/TEXTURES/Textures/red.ace", "TRAINS/T/CAR/Textures/red.ace",
                               "TRAINS/T/CAR/TEXTURES/Textures/red.ace"}));
  EXPECT_EQ(found_text(texture), "TRAINS/T/CAR/TEXTURES/Textures/red.ace");
  ASSERT_TRUE(texture.image);
  EXPECT_EQ(texture.image->width, 32u);

  // A named descriptor beside the repaint wins over the shape's.
  folder.write(
      "TRAINS/T/RED/blue.repaint",
      "SIMISA@@@@@@@@@@JINX0t1t______\n\nRepaint ( Shape ( ../CAR/cube.s ) ShapeDescription ( blue.sd ) )\n");
  folder.write("TRAINS/T/RED/blue.sd", descriptor(252));
  // Mounted again so that the two files just written are part of the index.
  const auto vfs2 = folder.mount();
  const StreamedModelAsset blue =
      load_streamed_model_asset(*vfs2, vpath("TRAINS/T/RED/blue.repaint"), {}, nullptr, {0, 3, 0, 0});
  ASSERT_TRUE(blue.error.empty()) << blue.error;
  EXPECT_EQ(blue.extra_files[1].text, "TRAINS/T/RED/blue.sd");
  // The folder tells the descriptors apart: 252 gives WINTER for this variant, while the 1 in
  // cube.sd would give SNOW, as for the transfer in the next test.
  EXPECT_EQ(blue.variant_folders, Names{"WINTER"});
  // This repaint replaces nothing and no WINTER file exists, so the shape's own plain texture is
  // used.
  EXPECT_EQ(found_text(blue.textures[0]), "TRAINS/T/CAR/Textures/Cube.ace");
}

TEST(StreamedModelAsset, BuiltForestsAndTransfers) {
  ContentFolder folder;
  folder.copy_fixture("alpha20x12_rgba.ace", "ROUTES/R/TEXTURES/tree.ace");
  folder.copy_fixture("gradient32_dxt1.ace", "ROUTES/R/TEXTURES/WINTERSNOW/tree.ace");
  folder.copy_fixture("alpha20x12_rgba.ace", "GLOBAL/TEXTURES/road.ace");
  const auto vfs = folder.mount();
  // Only the texture name and folder are filled in: these cases are about finishing an asset, and
  // the geometry stays empty.
  auto built = [](const char* texture) {
    BuiltShape shape;
    shape.texture_name = texture;
    shape.texture_folder = vpath("ROUTES/R/TEXTURES");
    return shape;
  };

  const StreamedModelAsset forest = finish_built_model_asset(
      *vfs, vpath("ROUTES/R/a.forest"), built("tree.ace"), BuiltShapeKind::forest, nullptr, {0, 3, 1, 0});
  EXPECT_EQ(forest.alternative_texture, 252);
  ASSERT_EQ(forest.textures.size(), 1u);
  EXPECT_EQ(found_text(forest.textures[0]), "ROUTES/R/TEXTURES/WINTERSNOW/tree.ace");
  std::vector<std::string> candidates;
  for (const core::VirtualPath& path : forest.textures[0].candidates) candidates.push_back(path.text);
  // Both variant folders come before both plain ones, so a WINTERSNOW file under GLOBAL would win
  // over the route's plain texture.
  EXPECT_EQ(candidates, (Names{"ROUTES/R/TEXTURES/WINTERSNOW/tree.ace", "GLOBAL/TEXTURES/WINTERSNOW/tree.ace",
                               "ROUTES/R/TEXTURES/tree.ace", "GLOBAL/TEXTURES/tree.ace"}));

  const StreamedModelAsset forest_road = finish_built_model_asset(
      *vfs, vpath("ROUTES/R/b.forest"), built("road.ace"), BuiltShapeKind::forest, nullptr, day);
  EXPECT_EQ(found_text(forest_road.textures[0]), "GLOBAL/TEXTURES/road.ace");

  const StreamedModelAsset transfer = finish_built_model_asset(
      *vfs, vpath("ROUTES/R/c.transfer"), built("road.ace"), BuiltShapeKind::transfer, nullptr, {0, 3, 0, 0});
  EXPECT_EQ(transfer.alternative_texture, 1);
  EXPECT_EQ(transfer.variant_folders, Names{"SNOW"});
  // road.ace exists under GLOBAL/TEXTURES, where the forest above found it; a transfer does not
  // look there. The failure is recorded on the texture entry.
  EXPECT_FALSE(transfer.textures[0].found);
  EXPECT_EQ(transfer.textures[0].error, "Texture unresolved: road.ace");

  BuiltShape nothing;
  nothing.error = "forest of nothing";
  const StreamedModelAsset failed = finish_built_model_asset(*vfs, vpath("ROUTES/R/d.forest"), nothing,
                                                             BuiltShapeKind::forest, nullptr, day);
  EXPECT_EQ(failed.error, "forest of nothing");
  EXPECT_TRUE(failed.textures.empty());
}

TEST(StreamedModelAsset, ForestAndTransferPathsAreBuiltFromTheirWorldFile) {
  ContentFolder folder;
  testing::add_terrain(folder);
  testing::add_world(folder, "w+000000+000000.w",
                     "Forest ( UiD ( 3 ) TreeTexture ( tree.ace ) ScaleRange ( 1 1 ) Area ( 100 50 ) "
                     "Population ( 12 ) TreeSize ( 4 6 ) Position ( 10 100 20 ) )\r\n"
                     "Transfer ( UiD ( 4 ) FileName ( road.ace ) Width ( 8 ) Height ( 4 ) "
                     "Position ( 10 100 20 ) QDirection ( 0 0 0 1 ) )\r\n");
  folder.copy_fixture("alpha20x12_rgba.ace", "ROUTES/R/TEXTURES/tree.ace");
  folder.copy_fixture("gradient32_dxt1.ace", "ROUTES/R/TEXTURES/road.ace");
  const auto vfs = folder.mount();
  // The model path is the world file's path with its extension replaced by the object's UiD and
  // kind: UiD 3 gives w+000000+000000.3.forest.
  const std::optional<core::VirtualPath> forest_path =
      forest_model_path(vpath("ROUTES/R/WORLD/w+000000+000000.w"), 3);
  const std::optional<core::VirtualPath> transfer_path =
      transfer_model_path(vpath("ROUTES/R/WORLD/w+000000+000000.w"), 4);
  ASSERT_TRUE(forest_path && transfer_path);

  // On a worker, as the route streamer loads them.
  std::future<StreamedModelAsset> forest_load = std::async(
      std::launch::async, [&] { return load_streamed_model_asset(*vfs, *forest_path, {}, nullptr, day); });
  // get() blocks until the load is done, so the references captured by the task stay valid
  // throughout.
  const StreamedModelAsset forest = forest_load.get();
  ASSERT_EQ(forest.error, "");
  EXPECT_EQ(forest.path.text, "ROUTES/R/WORLD/w+000000+000000.3.forest");
  // A population of 12 trees with 8 vertices each makes 96 vertices, all in a single draw.
  EXPECT_EQ(forest.shape.vertices.size(), 12u * 8);
  EXPECT_EQ(forest.shape.draws.size(), 1u);
  EXPECT_EQ(forest.alternative_texture, 252);
  ASSERT_EQ(forest.textures.size(), 1u);
  EXPECT_EQ(found_text(forest.textures[0]), "ROUTES/R/TEXTURES/tree.ace");
  ASSERT_TRUE(forest.textures[0].image) << forest.textures[0].error;
  EXPECT_EQ(forest.textures[0].image->width, 20u);

  const StreamedModelAsset transfer = load_streamed_model_asset(*vfs, *transfer_path, {}, nullptr, day);
  ASSERT_EQ(transfer.error, "");
  EXPECT_FALSE(transfer.shape.indices.empty());
  EXPECT_EQ(transfer.alternative_texture, 1);
  ASSERT_EQ(transfer.textures.size(), 1u);
  EXPECT_EQ(found_text(transfer.textures[0]), "ROUTES/R/TEXTURES/road.ace");

  // A builder's error becomes the asset's.
  const StreamedModelAsset missing =
      load_streamed_model_asset(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.9.forest"), {}, nullptr, day);
  // The path is well formed but the world file has no forest with UiD 9. The message names the
  // world file, which the loader works out from the model path.
  EXPECT_EQ(missing.error, "forest 9 not in ROUTES/R/WORLD/w+000000+000000.w");
  EXPECT_TRUE(missing.textures.empty());
}

}  // namespace
}  // namespace tarvelo::renderer

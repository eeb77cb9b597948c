// Construction and release of the terrain renderer, and its public face.

#include "tarvelo/renderer/terrain/terrain_renderer.h"

#include "device/gpu_layout_entries.h"
#include "device/parallel_pipelines.h"
#include "device/texture_bytes.h"
#include "device/wgsl_module.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/terrain/terrain_shader.h"
#include "tarvelo/renderer/terrain/water_waves.h"
#include "terrain_gpu_objects.h"
#include "terrain_renderer_impl.h"

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

namespace {

// Builds the terrain renderer's GPU objects, releases them, and forwards the public methods to
// Impl. Construction makes layouts, samplers, buffers and small textures at once, but hands
// pipeline compilation to PipelineJobs, which collects futures. The pipeline handles are filled in
// only when those jobs are destroyed, which the first is_ready() call or the destructor brings
// about by waiting for them. Callers that must not block can poll compiling() first. Destruction
// runs in a fixed order: compilation and loading tasks end before the handles they may concern are
// released.
WGPUTextureView default_view(const OwnedTexture& t) {
  return t.texture ? wgpuTextureCreateView(t.texture, nullptr) : nullptr;
}

OwnedTexture one_texel(WGPUDevice device, uint8_t grey, const char* label) {
  const std::vector<uint8_t> pixel{grey, grey, grey, 255};
  // The pixel vector is passed by address and lives until the upload returns. A grey of 128 gives
  // the opaque texel 128, 128, 128, 255.
  return upload_texture_rgba8(device, {1, 1, &pixel, nullptr}, label, texture_format_rgba8).texture;
}

template <typename T>
void release_handle(T& handle, void (*release)(T)) {
  if (handle) release(handle);
  handle = nullptr;
}

}  // namespace

// A device that compiles on the CPU takes tens of milliseconds a pipeline: they compile side by
// side, each on a thread of its own, while the tiles stream on the background queue, and the
// modules and layouts they use are let go once all are in.
struct TerrainRenderer::Impl::PipelineJobs {
  // Each future is paired with the address of the handle it will fill, so those handles must not
  // move or be destroyed before the jobs are.
  std::vector<std::pair<WGPURenderPipeline*, std::future<WGPURenderPipeline>>> pipelines;
  std::vector<WGPUShaderModule> modules;
  std::vector<WGPUPipelineLayout> layouts;

  template <class Make>
  void add(WGPURenderPipeline& into, Make make) {
    pipelines.emplace_back(&into, start_pipeline(std::move(make)));
  }
  // Polls without waiting or collecting results, and is false for an empty list. Even when it
  // turns false, the handles are still unfilled until the destructor runs.
  bool running() const {
    return std::any_of(pipelines.begin(), pipelines.end(),
                       [](const auto& job) { return !task_ready(job.second); });
  }
  // Waits for every job and writes the handles on the destroying thread, so the compiling threads
  // never touch the renderer's members. One failed job nulls its own handle and the loop goes on
  // to the rest.
  ~PipelineJobs() {
    for (auto& [into, future] : pipelines) {
      try {
        *into = future.get();
      } catch (...) {
        *into = nullptr;  // missing pipelines leave the renderer not ready
      }
    }
    // Has to follow the loop above: the jobs carry bare module and layout handles with no
    // reference of their own. A finished pipeline does not need ours any more.
    for (WGPUPipelineLayout& layout : layouts) release_handle(layout, wgpuPipelineLayoutRelease);
    for (WGPUShaderModule& module : modules) release_handle(module, wgpuShaderModuleRelease);
  }
};

// A negative radius becomes 0, and a null task queue falls back to the shared background one. With
// a null device the constructor stops early and no jobs exist, which finish_pipelines() and
// compiling() both accept.
TerrainRenderer::Impl::Impl(WGPUDevice d, WGPUTextureFormat format, std::shared_ptr<const core::Vfs> v,
                            core::VirtualPath route, formats::RoutePosition o, int radius, AsyncTasks* t)
    : device(d),
      vfs(std::move(v)),
      route_folder(std::move(route)),
      origin(o),
      tile_radius(std::max(radius, 0)),
      tasks(t ? t : &background_tasks()),
      colour_format(format) {
  if (!device) return;
  queue = wgpuDeviceGetQueue(device);
  // The sample count and HDR switch are read before any build step, since the setups copy them and
  // a pipeline cannot change them later.
  samples = frame_sample_count();
  hdr = hdr_frame();
  jobs = std::make_unique<PipelineJobs>();
  // The waves' image is some milliseconds of arithmetic that needs nothing of the device: it is
  // worked out beside the making of the shaders and layouts.
  std::future<WaterWavesImage> waves_image =
      std::async(std::launch::async | std::launch::deferred, make_water_waves);
  // This step comes before build_water, which reuses the layout1 and effects_layout made here.
  build_drawing(*jobs);
  build_depth(*jobs);
  // Waits for the image if it is being made on another thread; if the library chose to defer the
  // work, it runs here on this thread instead.
  build_water(*jobs, waves_image.get());
}

// Destroying the jobs is what waits for them and fills the handles, so the first call may block.
// Later calls find jobs null and cost nothing.
void TerrainRenderer::Impl::finish_pipelines() const { jobs.reset(); }

void TerrainRenderer::Impl::build_drawing(PipelineJobs& pipeline_jobs) {
  const WGPUShaderStage both = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  layout0 = make_layout(device, "terrain-textures",
                        {texture_layout_entry(0, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                         texture_layout_entry(1, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                         sampler_layout_entry(2, WGPUSamplerBindingType_Filtering)});
  layout1 =
      make_layout(device, "terrain-draws",
                  {buffer_layout_entry(0, both, WGPUBufferBindingType_Uniform, terrain_draw_bytes, true),
                   buffer_layout_entry(1, both, WGPUBufferBindingType_Uniform, terrain_frame_bytes)});
  frame_buffer = make_buffer(device, WGPUBufferUsage_Uniform, terrain_frame_bytes, "terrain-frame");

  WGPUSamplerDescriptor s = WGPU_SAMPLER_DESCRIPTOR_INIT;
  s.label = {"terrain", WGPU_STRLEN};
  s.addressModeU = s.addressModeV = s.addressModeW = WGPUAddressMode_Repeat;
  // WebGPU accepts an anisotropy above 1 only when all three filters are linear, so these settings
  // and maxAnisotropy must be changed together.
  s.magFilter = s.minFilter = WGPUFilterMode_Linear;
  s.mipmapFilter = WGPUMipmapFilterMode_Linear;
  s.lodMinClamp = 0;
  s.lodMaxClamp = 32;
  s.maxAnisotropy = sampler_anisotropy(16);
  sampler = wgpuDeviceCreateSampler(device, &s);

  black = one_texel(device, 0, "terrain-black");
  grey = one_texel(device, 128, "terrain-grey");
  black_view = default_view(black);
  grey_view = default_view(grey);

  WGPUShaderModule module = create_wgsl_module(device, terrain_shader_source(), "terrain");
  effects_layout = create_effects_layout(device);
  // List order sets the group numbers: textures are group 0, draw and frame data group 1, effects
  // group 2. The shader's group indices must agree.
  WGPUPipelineLayout layout = make_pipeline_layout(device, {layout0, layout1, effects_layout});
  // From here the jobs own the module and layout and release them after the last pipeline is in;
  // releasing them in this function would pull them from under the compiling threads.
  pipeline_jobs.modules.push_back(module);
  pipeline_jobs.layouts.push_back(layout);
  const TerrainPipelineSetup setup{device, module, layout, colour_format, samples, hdr};
  // Path 1 is the experimental variant. Each path gets one terrain pipeline and two water ones,
  // opaque at index 0 and blended at 1, so this loop starts six jobs. The lambdas capture by value
  // because they outlive the loop and the setup.
  for (int path = 0; path < 2; ++path) {
    pipeline_jobs.add(terrain_pipelines[size_t(path)],
                      [setup, path] { return create_terrain_pipeline(setup, path == 1); });
    for (int blended = 0; blended < 2; ++blended)
      pipeline_jobs.add(water_pipelines[size_t(path)][size_t(blended)], [setup, path, blended] {
        return create_water_pipeline(setup, path == 1, blended == 1);
      });
  }
}

void TerrainRenderer::Impl::build_water(PipelineJobs& pipeline_jobs, const WaterWavesImage& image) {
  WGPUShaderModule module = create_wgsl_module(device, surface_shader_source(), "water-surface");
  surface_layout0 =
      make_layout(device, "water-surface-textures",
                  {texture_layout_entry(0, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                   texture_layout_entry(1, WGPUTextureSampleType_Float, WGPUTextureViewDimension_Cube),
                   sampler_layout_entry(2, WGPUSamplerBindingType_Filtering)});
  // Only group 0 differs from the terrain's layout. Groups 1 and 2 use the same layout objects, so
  // bind groups made for them fit both kinds of pipeline.
  WGPUPipelineLayout layout = make_pipeline_layout(device, {surface_layout0, layout1, effects_layout});
  pipeline_jobs.modules.push_back(module);
  pipeline_jobs.layouts.push_back(layout);
  const TerrainPipelineSetup setup{device, module, layout, colour_format, samples, hdr};
  for (int path = 0; path < 2; ++path)
    pipeline_jobs.add(surface_pipelines[size_t(path)],
                      [setup, path] { return create_surface_pipeline(setup, path == 1); });

  // Splits the image into its full-size level and the smaller ones: with four levels, level 0 is
  // passed on its own and levels 1 to 3 go in here. The image must hold at least one level.
  const std::vector<std::vector<uint8_t>> further(image.levels.begin() + 1, image.levels.end());
  waves = upload_texture_rgba8(device, {image.size, image.size, &image.levels[0], &further}, "water-waves",
                               texture_format_rgba8)
              .texture;
  waves_view = default_view(waves);
  blank_sky = blank_cube(device, "water-blank-sky");
  if (blank_sky.texture) {
    // The view is described by hand because the default view of a six-layer 2D texture is a 2D
    // array, which would not fit the cube entry at binding 1 of surface_layout0. A cube view needs
    // exactly six layers.
    WGPUTextureViewDescriptor view = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
    view.dimension = WGPUTextureViewDimension_Cube;
    view.arrayLayerCount = 6;
    view.mipLevelCount = 1;
    blank_sky_view = wgpuTextureCreateView(blank_sky.texture, &view);
  }
}

void TerrainRenderer::Impl::build_depth(PipelineJobs& pipeline_jobs) {
  depth_layout = make_layout(device, "terrain-depth-draws",
                             {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform,
                                                  terrain_draw_bytes, true)});
  WGPUShaderModule module = create_wgsl_module(device, terrain_depth_shader_source(), "terrain-depth");
  WGPUPipelineLayout layout = make_pipeline_layout(device, {depth_layout});
  pipeline_jobs.modules.push_back(module);
  pipeline_jobs.layouts.push_back(layout);
  // The depth pipelines have no fragment stage, so colour format and HDR play no part in them, and
  // they stay single-sampled whatever the frame uses.
  const TerrainPipelineSetup setup{device, module, layout, colour_format, 1, hdr};
  pipeline_jobs.add(shadow_pipeline, [setup] { return create_depth_pipeline(setup, DepthPassKind::shadow); });
  pipeline_jobs.add(camera_depth_pipeline,
                    [setup] { return create_depth_pipeline(setup, DepthPassKind::camera_depth); });
}

// Handles that were never created are null and skipped by release_handle, so this also serves a
// renderer built without a device.
TerrainRenderer::Impl::~Impl() {
  // Must come first: the jobs write into the pipeline handles released further down, and a late
  // write would leave a pipeline that nothing releases.
  finish_pipelines();
  // Tile loads still under way, and then texture loads, are waited for before the containers they
  // belong to are emptied. The valid() checks matter because waiting on an empty future is
  // undefined.
  for (auto& [key, future] : pending)
    if (future.valid()) future.wait();
  for (auto& [key, entry] : textures)
    if (entry.task.valid()) entry.task.wait();
  for (auto& [key, tile] : resident) release_tile(tile);
  resident.clear();
  release_grid_index_buffers();
  clear_bind_groups();
  for (auto& [key, entry] : textures) release_handle(entry.view, wgpuTextureViewRelease);
  textures.clear();
  release_handle(surface_bind_group, wgpuBindGroupRelease);
  release_handle(draws_bind_group, wgpuBindGroupRelease);
  release_handle(depth_bind_group, wgpuBindGroupRelease);
  for (WGPUBuffer* b : {&frame_buffer, &draws_buffer, &depth_buffer}) destroy_buffer(*b);
  for (WGPUTextureView* v : {&black_view, &grey_view, &waves_view, &blank_sky_view})
    release_handle(*v, wgpuTextureViewRelease);
  release_handle(sampler, wgpuSamplerRelease);
  // Gathers the ten pipelines: two for depth, then for each path one terrain, one surface and two
  // water. A new pipeline member has to be added here to be released.
  std::vector<WGPURenderPipeline*> pipelines{&shadow_pipeline, &camera_depth_pipeline};
  for (size_t path = 0; path < 2; ++path) {
    pipelines.push_back(&terrain_pipelines[path]);
    pipelines.push_back(&surface_pipelines[path]);
    for (WGPURenderPipeline& p : water_pipelines[path]) pipelines.push_back(&p);
  }
  for (WGPURenderPipeline* p : pipelines) release_handle(*p, wgpuRenderPipelineRelease);
  for (WGPUBindGroupLayout* l : {&layout0, &layout1, &effects_layout, &depth_layout, &surface_layout0})
    release_handle(*l, wgpuBindGroupLayoutRelease);
  fallback_effects.reset();
  release_handle(queue, wgpuQueueRelease);
}

// Not a cheap query at first: it waits until all pipelines are compiled. It asks only for the
// ordinary terrain pipeline and the basic resources, so the renderer can be ready while an
// experimental, water or depth pipeline is null.
bool TerrainRenderer::Impl::is_ready() const {
  finish_pipelines();
  return terrain_pipelines[0] && sampler && frame_buffer && black_view && grey_view;
}

TerrainRenderer::TerrainRenderer(WGPUDevice device, WGPUTextureFormat colour_format,
                                 std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder,
                                 formats::RoutePosition origin, int tile_radius, AsyncTasks* tasks)
    : impl_(std::make_unique<Impl>(device, colour_format, std::move(vfs), std::move(route_folder), origin,
                                   tile_radius, tasks)) {}

// Defaulted here, where Impl and PipelineJobs are complete types, as destroying them through
// unique_ptr requires.
TerrainRenderer::~TerrainRenderer() = default;

bool TerrainRenderer::is_ready() const { return impl_ && impl_->is_ready(); }

// Never blocks. It is also false when there are no jobs, so false means nothing is left to wait
// for, not that the pipelines succeeded; is_ready() answers that.
bool TerrainRenderer::compiling() const { return impl_ && impl_->jobs && impl_->jobs->running(); }

void TerrainRenderer::update(const formats::RoutePosition& position) {
  if (impl_) impl_->update(position);
}

void TerrainRenderer::set_origin(const formats::RoutePosition& origin) {
  if (impl_) impl_->origin = origin;
}

size_t TerrainRenderer::resident_tile_count() const { return impl_ ? impl_->resident.size() : 0; }

size_t TerrainRenderer::loading_tile_count() const { return impl_ ? impl_->pending.size() : 0; }

// Returns a copy of the keys, so the caller may keep it while later updates change the resident
// set.
std::vector<std::pair<int32_t, int32_t>> TerrainRenderer::resident_tiles() const {
  std::vector<std::pair<int32_t, int32_t>> keys;
  if (impl_)
    for (const auto& [key, tile] : impl_->resident) keys.push_back(key);
  return keys;
}

// An unchanged pair returns early and keeps the bind groups, so calling this every frame is cheap.
// A change in either value drops them, while the resident tiles are left alone.
void TerrainRenderer::set_season(uint8_t season, uint8_t weather) {
  if (!impl_ || (season == impl_->season && weather == impl_->weather)) return;
  impl_->season = season;
  impl_->weather = weather;
  impl_->clear_bind_groups();
}

// Counts entries that have neither a view nor a failure. With one texture loaded, one failed and
// one still under way the result is 1; leaving failures out lets the count reach 0 when a file
// cannot be loaded.
size_t TerrainRenderer::loading_texture_count() const {
  if (!impl_) return 0;
  return size_t(std::count_if(impl_->textures.begin(), impl_->textures.end(),
                              [](const auto& e) { return !e.second.view && !e.second.failed; }));
}

void TerrainRenderer::set_shading_path(int path) {
  if (impl_) impl_->shading_path = path;
}

void TerrainRenderer::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection,
                           const viewer::SceneEnvironment& environment, WGPUBindGroup effects) {
  if (impl_) impl_->draw(pass, view_projection, environment, effects);
}

void TerrainRenderer::prepare_depth_draws() {
  if (impl_) impl_->prepare_depth_draws();
}

void TerrainRenderer::draw_depth(WGPURenderPassEncoder pass, uint32_t pass_index,
                                 const glm::mat4& view_projection, DepthPassKind kind) {
  if (impl_) impl_->draw_depth(pass, pass_index, view_projection, kind);
}

// The renderer stores the handle and its destructor does not release it, so ownership stays with
// the caller, who must replace it here before letting the view go.
void TerrainRenderer::set_reflection_view(WGPUTextureView view) {
  if (impl_) impl_->reflection_view = view;
}

void TerrainRenderer::draw_surfaces(WGPURenderPassEncoder pass) {
  if (impl_) impl_->draw_surfaces(pass);
}

bool TerrainRenderer::native_water() const { return impl_ && impl_->native_drawn; }
bool TerrainRenderer::native_water_loaded() const { return impl_ && impl_->native_surfaces; }

size_t TerrainRenderer::water_quad_count() const {
  size_t quads = 0;
  if (impl_)
    for (const auto& [key, tile] : impl_->resident) quads += tile.water_vertex_count / 6;
  return quads;
}

size_t TerrainRenderer::water_tiles_drawn() const { return impl_ ? impl_->tiles_drawn : 0; }

// Hands out a reference to the renderer's own list, valid only while the renderer lives; copy it
// to keep the contents.
const std::vector<WaterLayer>& TerrainRenderer::water_layers() const { return impl_->layers; }

float TerrainRenderer::surface_lift() const { return impl_ ? impl_->surface_lift : 0.0f; }

double TerrainRenderer::water_clock() const { return impl_ ? impl_->clock : 0.0; }

uint64_t TerrainRenderer::draw_slot_capacity() const { return impl_ ? impl_->draws_capacity : 0; }

}  // namespace tarvelo::renderer

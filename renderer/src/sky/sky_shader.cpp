/*
 * Holds the WGSL text that draws the sky in passes sharing one uniform block and one set of
 * bindings. fs_table integrates scattered sunlight over all directions, and the sky entries look
 * that result up through sky_table, so the table has to be drawn before them. fs_clouds marches
 * the cloud layer and blends the result with history read from cloud_texture, while fs_sky reads
 * its finished clouds through that same binding, so what is bound there depends on the pass.
 * fs_sky_marched does the march itself, and fs_cloud_shadow writes how much sunlight gets through
 * the layer.
 */
#include "sky_shader.h"

#include "tarvelo/renderer/sky/cloud_noise.h"

namespace tarvelo::renderer {

// Private variables start at zero, so an entry must copy sky into block before calling helpers
// that read it; fs_table makes no copy because atmosphere reads sky directly. In clouds, each step
// owns one bit of the u32 cloudy, so the cap of 32 steps cannot rise without a wider mask: a 4000
// m span gives 20 steps of 200 m. table_direction and table_uv are inverses and must change
// together: uv.y 0.25 gives s 0.5 and an elevation of 22.5 degrees, and its square root leads back
// to 0.25. Squaring s gives the rows near the horizon finer spacing.
const std::string_view sky_entries_wgsl = R"(
override hdr_output: bool = false;

struct Sky {
    inverse_view_projection: mat4x4<f32>,
    sun: vec4<f32>,
    eye: vec4<f32>,
    clouds: vec4<f32>,
    field: vec4<f32>,
    sun_at_clouds: vec4<f32>,
    ambient_top: vec4<f32>,
    ambient_bottom: vec4<f32>,
    previous_view_projection: mat4x4<f32>,
    shadow: vec4<f32>,
};

// What the sky's and the clouds' entries run has no branch or loop bound that hangs on the
// block's values alone; such choices are selects. A software rasteriser specialises a shader on
// those values and builds it anew at each draw that binds the block, so once a frame.
@group(0) @binding(0) var<uniform> sky: Sky;
@group(0) @binding(1) var shape_noise: texture_3d<f32>;
@group(0) @binding(2) var detail_noise: texture_3d<f32>;
@group(0) @binding(3) var weather_map: texture_2d<f32>;
@group(0) @binding(4) var noise_sampler: sampler;
@group(0) @binding(5) var sky_table: texture_2d<f32>;
@group(0) @binding(6) var table_sampler: sampler;
@group(0) @binding(7) var cloud_texture: texture_2d<f32>;
@group(0) @binding(8) var clamp_sampler: sampler;

// The block as the entry found it. A software rasteriser reads the block once for all pixels
// only outside loops and branches, and once a pixel within them, where the march reads it most;
// so the entries of the sky and the clouds copy it first and what they call reads the copy.
var<private> block: Sky;

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) ndc: vec2<f32>,
};

const planet: f32 = 6360000.0;
const atmosphere_top: f32 = 6460000.0;
const rayleigh = vec3<f32>(5.802e-6, 13.558e-6, 33.1e-6);
const mie_scattering: f32 = 3.996e-6;
const mie_extinction: f32 = 4.40e-6;
const ozone = vec3<f32>(0.650e-6, 1.881e-6, 0.085e-6);
const pi: f32 = 3.14159265;
const cloud_sigma: f32 = 0.03;

fn fullscreen(v: u32) -> VertexOut {
    let corner = vec2<f32>(f32((v << 1u) & 2u) * 2.0 - 1.0, f32(v & 2u) * 2.0 - 1.0);
    var out: VertexOut;
    out.clip = vec4<f32>(corner, 0.0, 1.0);
    out.ndc = corner;
    return out;
}

@vertex fn vs_table(@builtin(vertex_index) v: u32) -> VertexOut { return fullscreen(v); }
@vertex fn vs_sky(@builtin(vertex_index) v: u32) -> VertexOut { return fullscreen(v); }

fn texture_uv(ndc: vec2<f32>) -> vec2<f32> { return vec2<f32>(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5); }

fn view_of(ndc: vec2<f32>) -> vec3<f32> {
    let p = block.inverse_view_projection * vec4<f32>(ndc, 0.5, 1.0);
    return normalize(p.xyz / p.w);
}

fn ray_sphere(origin: vec3<f32>, ray: vec3<f32>, radius: f32) -> vec2<f32> {
    let b = dot(origin, ray);
    let c = dot(origin, origin) - radius * radius;
    let disc = b * b - c;
    if (disc < 0.0) { return vec2<f32>(-1.0, -1.0); }
    let root = sqrt(disc);
    return vec2<f32>(-b - root, -b + root);
}

fn extinction_at(height: f32) -> vec3<f32> {
    let h = max(height, 0.0);
    return rayleigh * exp(-h / 8000.0) + vec3<f32>(mie_extinction * exp(-h / 1200.0))
        + ozone * max(0.0, 1.0 - abs(h - 25000.0) / 15000.0);
}

fn transmittance_from(p: vec3<f32>, sun: vec3<f32>) -> vec3<f32> {
    let step = ray_sphere(p, sun, atmosphere_top).y / 8.0;
    var depth = vec3<f32>(0.0);
    for (var i = 0; i < 8; i++) {
        let q = p + sun * (step * (f32(i) + 0.5));
        depth += extinction_at(length(q) - planet) * step;
    }
    return select(exp(-depth), vec3<f32>(0.0), ray_sphere(p, sun, planet).x > 0.0);
}

fn atmosphere(view: vec3<f32>) -> vec3<f32> {
    let sun = sky.sun.xyz;
    let eye = vec3<f32>(0.0, planet + max(sky.eye.x, 1.0), 0.0);
    var end = ray_sphere(eye, view, atmosphere_top).y;
    let ground = ray_sphere(eye, view, planet);
    if (ground.x > 0.0) { end = ground.x; }
    end = min(end, 300000.0);
    if (end <= 0.0) { return vec3<f32>(0.0); }
    let mu = dot(view, sun);
    let air_phase = 3.0 / (16.0 * pi) * (1.0 + mu * mu);
    let g = 0.8;
    let aerosol_phase = 3.0 / (8.0 * pi) * (1.0 - g * g) * (1.0 + mu * mu)
        / ((2.0 + g * g) * pow(1.0 + g * g - 2.0 * g * mu, 1.5));
    var light = vec3<f32>(0.0);
    var through = vec3<f32>(1.0);
    for (var k = 0; k < 16; k++) {
        let s0 = f32(k) / 16.0;
        let s1 = f32(k + 1) / 16.0;
        let t = end * 0.5 * (s0 * s0 + s1 * s1);
        let len = end * (s1 * s1 - s0 * s0);
        let p = eye + view * t;
        let h = max(length(p) - planet, 0.0);
        let ext = extinction_at(h);
        let scattering = rayleigh * exp(-h / 8000.0) * air_phase
            + vec3<f32>(mie_scattering * exp(-h / 1200.0) * aerosol_phase);
        let segment = exp(-ext * len);
        light += through * transmittance_from(p, sun) * scattering * (1.0 - segment) / max(ext, vec3<f32>(1e-12));
        through *= segment;
    }
    return light * sky.eye.w;
}

fn table_direction(uv: vec2<f32>) -> vec3<f32> {
    let azimuth = (uv.x - 0.5) * 2.0 * pi;
    let s = 1.0 - 2.0 * uv.y;
    let el = sign(s) * s * s * pi / 2.0;
    return vec3<f32>(cos(el) * sin(azimuth), sin(el), cos(el) * cos(azimuth));
}

fn table_uv(d: vec3<f32>) -> vec2<f32> {
    let azimuth = atan2(d.x, d.z);
    let el = asin(clamp(d.y, -1.0, 1.0));
    let s = sign(el) * sqrt(abs(el) / (pi / 2.0));
    return vec2<f32>(azimuth / (2.0 * pi) + 0.5, 0.5 - 0.5 * s);
}

@fragment fn fs_table(in: VertexOut) -> @location(0) vec4<f32> {
    let uv = vec2<f32>(in.ndc.x * 0.5 + 0.5, 0.5 - in.ndc.y * 0.5);
    return vec4<f32>(atmosphere(table_direction(uv)), 1.0);
}

fn remap(v: f32, lo: f32, hi: f32, a: f32, b: f32) -> f32 {
    return a + (v - lo) / max(hi - lo, 1e-5) * (b - a);
}

fn weather_at(p: vec3<f32>) -> f32 {
    return packed_map(weather_map, (block.field.xy + p.xz) / 65536.0, 128);
}

// The density before the detail noise erodes it, from the cover with the weather given and the
// shape: at most 1, and 0 where there is no cloud.
fn coarse_density_in(p: vec3<f32>, weather: f32) -> f32 {
    let base = block.clouds.y;
    let top = block.clouds.z;
    let height = length(p) - planet;
    let fraction = (height - base) / (top - base);
    if (fraction <= 0.0 || fraction >= 1.0) { return 0.0; }
    let at = block.field.xy + p.xz;
    let cover = clamp(block.clouds.x + (weather - 0.5) * 0.6, 0.0, 1.0);
    let profile = smoothstep(0.0, 0.12, fraction) * (1.0 - smoothstep(0.5, 1.0, fraction));
    let shape = packed_volume(shape_noise, vec3<f32>(at.x / 16384.0, height / 4096.0, at.y / 16384.0), 64);
    return max(remap(shape * profile, 1.0 - cover, 1.0, 0.0, 1.0), 0.0);
}

fn coarse_density(p: vec3<f32>) -> f32 { return coarse_density_in(p, weather_at(p)); }

// The band of the layer (as fractions of its depth) outside which no cover can make a cloud; the
// same for every pixel, so the block brings it.
fn cloud_band() -> vec2<f32> { return vec2<f32>(block.eye.z, block.sun.w); }

// The density at p whose coarse density is the one given.
fn eroded_density(p: vec3<f32>, coarse: f32) -> f32 {
    if (coarse <= 0.0) { return 0.0; }
    let at = block.field.xy + p.xz;
    let height = length(p) - planet;
    let erosion = packed_volume(detail_noise, vec3<f32>(at.x, height, at.y) / 2048.0, 32);
    return clamp(remap(coarse, erosion * 0.4, 1.0, 0.0, 1.0), 0.0, 1.0);
}

// A software rasteriser runs both sides of every branch but leaves a loop once no pixel needs it:
// the walk takes steps only where the march found a cloud, and ends where, rising towards the
// sun, it must have left the band.
fn sun_depth(p: vec3<f32>, jitter: f32, lit: bool) -> f32 {
    let sun = block.sun.xyz;
    let rise = dot(sun, normalize(p));
    let room = planet + block.clouds.y + cloud_band().y * (block.clouds.z - block.clouds.y) - length(p) + 1.0;
    var steps = 0;
    var along = 80.0 * (jitter - 0.5);
    var stride = 80.0;
    for (var i = 0; i < 6; i++) {
        along += stride;
        if (rise <= 0.0 || along * rise < room) { steps = i + 1; }
        stride *= 1.7;
    }
    steps = select(0, steps, lit);
    var q = p + sun * 80.0 * (jitter - 0.5);
    stride = 80.0;
    var sum = 0.0;
    for (var i = 0; i < steps; i++) {
        q += sun * stride;
        sum += clamp(coarse_density(q), 0.0, 1.0) * stride;
        stride *= 1.7;
    }
    return sum * cloud_sigma;
}

fn cloud_span(view: vec3<f32>) -> vec2<f32> {
    let eye = vec3<f32>(0.0, planet + max(block.eye.x, 1.0), 0.0);
    let h = max(block.eye.x, 1.0);
    let inner = ray_sphere(eye, view, planet + block.clouds.y);
    let outer = ray_sphere(eye, view, planet + block.clouds.z);
    let below = h < block.clouds.y;
    let within = !below && h <= block.clouds.z;
    var span = select(outer, vec2<f32>(0.0, outer.y), within);
    span = select(span, vec2<f32>(inner.y, outer.y), below);
    span.y = select(span.y, inner.x, !below && inner.x > 0.0);
    let none = select(outer.x < 0.0 && !within, ray_sphere(eye, view, planet).x > 0.0, below);
    return select(vec2<f32>(max(span.x, 0.0), min(span.y, 60000.0)), vec2<f32>(0.0), none);
}

fn cloud_fade(span: vec2<f32>) -> f32 { return exp(-span.x / 40000.0); }

fn hg(mu: f32, g: f32) -> f32 {
    let d = max(1.0 + g * g - 2.0 * g * mu, 1e-4);
    return (1.0 - g * g) / (4.0 * pi * d * sqrt(d));
}

fn clouds(view: vec3<f32>, jitter: f32) -> vec4<f32> {
    let span = cloud_span(view);
    if (span.y <= span.x) { return vec4<f32>(0.0, 0.0, 0.0, 1.0); }
    let steps = i32(clamp((span.y - span.x) / 200.0, 12.0, 32.0));
    let dt = (span.y - span.x) / f32(steps);
    let mu = dot(view, block.sun.xyz);
    let phase0 = mix(hg(mu, 0.8), hg(mu, -0.25), 0.35);
    let phase1 = 0.5 * mix(hg(mu, 0.4), hg(mu, -0.125), 0.35);
    let phase2 = 0.25 * mix(hg(mu, 0.2), hg(mu, -0.0625), 0.35);
    let eye = vec3<f32>(0.0, planet + max(block.eye.x, 1.0), 0.0);
    let base = block.clouds.y;
    let top = block.clouds.z;
    // First the coarse density at the steps within the band; then, in order, the detail and the
    // light only at the steps where it found cloud. The others add nothing.
    var t = span.x + dt * jitter;
    // From below the layer the height grows along the span.
    let below = max(block.eye.x, 1.0) < base;
    let band = base + cloud_band() * (top - base);
    let lowest = max(i32(floor((ray_sphere(eye, view, planet + band.x).y - t) / dt)), 0);
    let highest = min(i32(ceil((ray_sphere(eye, view, planet + band.y).y - t) / dt)), steps - 1);
    let first = select(0, lowest, below);
    let last = select(steps - 1, highest, below);
    for (var i = 0; i < first; i++) { t += dt; }
    // No arrays of the steps' densities: indexed by a variable they cost a software rasteriser's
    // compiler far more than the coarse density read again at the cloudy steps.
    let t_first = t;
    // The detail takes at most 0.4 off a coarse density (of at most 1), so (coarse - 0.4) / 0.6
    // bounds the density from below: once the light that bound lets through falls below 1 %, the
    // march ends at this step or before it, and the steps beyond need no coarse read.
    var cloudy = 0u;
    var least = 0.0;
    let opaque = (4.6052 + 0.5) * 0.6 / (cloud_sigma * dt);
    for (var i = first; i <= last; i++) {
        let coarse = coarse_density(eye + view * t);
        if (coarse > 0.0) { cloudy |= 1u << u32(i); }
        least += max(coarse - 0.4, 0.0);
        if (least > opaque) { break; }
        t += dt;
    }
    var through = 1.0;
    var light = vec3<f32>(0.0);
    while (cloudy != 0u) {
        let i = countTrailingZeros(cloudy);
        cloudy &= cloudy - 1u;
        let p = eye + view * (t_first + dt * f32(i32(i) - first));
        let density = eroded_density(p, coarse_density(p));
        let depth = sun_depth(p, jitter, density > 0.0);
        if (density > 0.0) {
            let quarter = exp(-depth / 4.0);
            let half = quarter * quarter;
            let sun_part = phase0 * half * half + phase1 * half + phase2 * quarter;
            let fraction = clamp((length(p) - (planet + base)) / (top - base), 0.0, 1.0);
            let ambient = mix(block.ambient_bottom.rgb, block.ambient_top.rgb, fraction);
            let source = block.sun_at_clouds.rgb * sun_part + ambient;
            let step_through = exp(-density * cloud_sigma * dt);
            light += through * source * (1.0 - step_through);
            through *= step_through;
            if (through < 0.01) { through = 0.0; break; }
        }
    }
    return vec4<f32>(light * cloud_fade(span), through);
}

fn stars(view: vec3<f32>) -> vec3<f32> {
    if (block.eye.y <= 0.0 || view.y < -0.05) { return vec3<f32>(0.0); }
    let c = view * 220.0;
    let cell = floor(c);
    let h = fract(sin(dot(cell, vec3<f32>(127.1, 311.7, 74.7))) * 43758.5453);
    if (h < 0.996) { return vec3<f32>(0.0); }
    let centre = cell + 0.5 + (vec3<f32>(fract(h * 13.1), fract(h * 71.7), fract(h * 37.3)) - 0.5) * 0.5;
    let shine = 1.0 - smoothstep(0.0, 0.45, length(c - centre));
    return vec3<f32>(0.9, 0.95, 1.0) * shine * (0.02 + 0.1 * fract(h * 157.3)) * block.eye.y;
}

fn sun_disc(view: vec3<f32>) -> vec3<f32> {
    let mu = dot(view, block.sun.xyz);
    let edge = cos(0.0093);
    if (mu < edge) { return vec3<f32>(0.0); }
    let across = clamp((mu - edge) / (1.0 - edge), 0.0, 1.0);
    let eye = vec3<f32>(0.0, planet + max(block.eye.x, 1.0), 0.0);
    return transmittance_from(eye, block.sun.xyz) * block.eye.w * 30.0 * smoothstep(0.0, 0.3, across);
}

fn shoulder(c: vec3<f32>) -> vec3<f32> {
    let over = vec3<f32>(0.6) + 0.4 * (vec3<f32>(1.0) - exp(-(c - vec3<f32>(0.6)) / 0.4));
    return select(c, over, c > vec3<f32>(0.6));
}

fn pixel_jitter(pixel: vec2<f32>) -> f32 {
    let ign = fract(52.9829189 * fract(dot(floor(pixel), vec2<f32>(0.06711056, 0.00583715))));
    return fract(ign + block.field.z);
}

fn above_horizon(view: vec3<f32>) -> vec3<f32> {
    let lowest = 0.0087265;
    if (view.y >= lowest) { return view; }
    var flat = vec2<f32>(0.0, 1.0);
    let l = length(view.xz);
    if (l > 1e-5) { flat = view.xz / l; }
    flat *= sqrt(1.0 - lowest * lowest);
    return vec3<f32>(flat.x, lowest, flat.y);
}

fn sky_colour(view: vec3<f32>, cloud: vec4<f32>) -> vec4<f32> {
    var colour = textureSampleLevel(sky_table, table_sampler, table_uv(above_horizon(view)), 0.0).rgb
        + vec3<f32>(0.004, 0.006, 0.012) * block.eye.y + stars(view);
    let through = clamp(cloud.a, 0.0, 1.0);
    colour = colour * mix(1.0, through, cloud_fade(cloud_span(view))) + cloud.rgb;
    colour += sun_disc(view) * through * through * through;
    var shaped = max(colour, vec3<f32>(0.0));
    if (!hdr_output) { shaped = shoulder(shaped); }
    return vec4<f32>(pow(shaped, vec3<f32>(1.0 / 2.2)), through);
}

// The clouds of the view as its cloud pass left them. The march stays out of this entry: a
// software rasteriser builds a copy of it for each kind of target, and the march is the dearest.
@fragment fn fs_sky(in: VertexOut) -> @location(0) vec4<f32> {
    block = sky;
    let cloud = textureSampleLevel(cloud_texture, clamp_sampler, texture_uv(in.ndc), 0.0);
    return sky_colour(view_of(in.ndc), cloud);
}

// Where no cloud pass ran for the view: the clouds marched here.
@fragment fn fs_sky_marched(in: VertexOut) -> @location(0) vec4<f32> {
    block = sky;
    let view = view_of(in.ndc);
    return sky_colour(view, clouds(view, pixel_jitter(in.clip.xy)));
}

@fragment fn fs_clouds(in: VertexOut) -> @location(0) vec4<f32> {
    block = sky;
    let view = view_of(in.ndc);
    let current = clouds(view, pixel_jitter(in.clip.xy));
    let weight = block.field.w;
    let before = block.previous_view_projection * vec4<f32>(view, 1.0);
    if (any(vec2<bool>(weight >= 1.0, before.w <= 1e-6))) { return current; }
    let at = before.xy / before.w;
    if (any(at < vec2<f32>(-1.0)) || any(at > vec2<f32>(1.0))) { return current; }
    let history = textureSampleLevel(cloud_texture, clamp_sampler, texture_uv(at), 0.0);
    return mix(history, current, weight);
}

@fragment fn fs_cloud_shadow(in: VertexOut) -> @location(0) vec4<f32> {
    block = sky;
    // Never true on the target. A shader that may discard is built once by a software rasteriser,
    // not a second time for whole blocks; blending its one-byte texels instead costs it more.
    if (in.ndc.x > 1.5) { discard; }
    let uv = vec2<f32>(in.ndc.x * 0.5 + 0.5, 0.5 - in.ndc.y * 0.5);
    let q = block.shadow.xy + (uv * 2.0 - 1.0) * block.shadow.z;
    let sun = block.sun.xyz;
    let rise = max(sun.y, 0.05);
    let base = block.clouds.y;
    let top = block.clouds.z;
    let middle = (base + top) * 0.5;
    let start = (base - middle) / rise;
    let way = (top - base) / rise;
    let steps = i32(clamp(ceil(way / 100.0), 16.0, 40.0));
    let stride = way / f32(steps);
    let origin = vec3<f32>(q.x, planet + middle, q.y);
    // The heights of step i lie between middle + sun.y t and that raised by the sphere's curve over
    // the step's distance across; steps whose heights all lie outside the band are left out.
    let band = cloud_band();
    let across = length(block.shadow.xy) + 1.4143 * block.shadow.z + max(abs(start), abs(start + way)) * length(sun.xz);
    let curve = across * across / (2.0 * planet) / (top - base) + 0.001;
    let low = (middle - base + sun.y * (start + 0.5 * stride)) / (top - base);
    let rate = sun.y * stride / (top - base);
    var first = 0;
    var last = steps - 1;
    if (rate > 0.0) {
        first = max(i32(floor((band.x - curve - low) / rate)), 0);
        last = min(i32(ceil((band.y - low) / rate)), steps - 1);
    }
    // One walk in order, two steps a turn, the detail read at every step: a branch around it would
    // skip nothing, and a loop around it costs more than the read.
    // Where the steps lie at most a quarter of a weather texel apart the second step's weather is
    // the mean of the two around it, which is within a fraction of the map's byte of what a read
    // gives there; elsewhere it is read.
    // Once the texel is under a quarter of the map's byte step the rest cannot lift it.
    let paired = stride * length(sun.xz) <= 128.0;
    let black = (6.9276 + 1.0) / (cloud_sigma * block.shadow.w * stride);
    var weather = weather_at(origin + sun * (start + stride * (f32(first) + 0.5)));
    var sum = 0.0;
    for (var i = first; i <= last; i += 2) {
        let here = origin + sun * (start + stride * (f32(i) + 0.5));
        let far = here + sun * stride;
        let next = weather_at(here + sun * (2.0 * stride));
        let between = weather_at(far);
        sum += eroded_density(here, coarse_density_in(here, weather));
        if (i < last) {
            sum += eroded_density(far, coarse_density_in(far, select(between, 0.5 * (weather + next), paired)));
        }
        if (sum > black) { break; }
        weather = next;
    }
    return vec4<f32>(exp(-sum * stride * cloud_sigma * block.shadow.w), 0.0, 0.0, 1.0);
}
)";

// The entries call packed_map and packed_volume without defining them, so their text does not
// compile as a shader module by itself and the noise text is joined to it here. The noise text
// goes first, which matters if it ever gains a WGSL directive such as enable, since directives
// must come before all declarations. Both texts share one module scope, so a function or constant
// name used in one must not be declared again in the other. Each call builds a new string that the
// caller owns, copying both texts, so keep the result rather than calling this every frame.
std::string sky_wgsl() { return std::string(packed_noise_wgsl) + std::string(sky_entries_wgsl); }

}  // namespace tarvelo::renderer

#include "tarvelo/renderer/sky/cloud_noise.h"

namespace tarvelo::renderer {

// The noise textures' texel (x, y, z) holds its slice's four texels (x, y), (x + 1, y), (x, y + 1)
// and (x + 1, y + 1), each taken round the edge; these reads blend them as a linear filter with
// repeating addressing does, from two loads in a volume and one in the map where a filtering
// sampler takes eight and four.
const std::string_view packed_noise_wgsl = R"(
fn packed_volume(t: texture_3d<f32>, at: vec3<f32>, n: i32) -> f32 {
    let s = at * f32(n) - 0.5;
    let cell = floor(s);
    let f = s - cell;
    let c = vec3<i32>(cell) & vec3<i32>(n - 1);
    let m = mix(textureLoad(t, c, 0), textureLoad(t, vec3<i32>(c.xy, (c.z + 1) & (n - 1)), 0), f.z);
    let rows = mix(m.xz, m.yw, f.x);
    return mix(rows.x, rows.y, f.y);
}

fn packed_map(t: texture_2d<f32>, at: vec2<f32>, n: i32) -> f32 {
    let s = at * f32(n) - 0.5;
    let cell = floor(s);
    let f = s - cell;
    let m = textureLoad(t, vec2<i32>(cell) & vec2<i32>(n - 1), 0);
    let rows = mix(m.xz, m.yw, f.x);
    return mix(rows.x, rows.y, f.y);
}
)";

}  // namespace tarvelo::renderer

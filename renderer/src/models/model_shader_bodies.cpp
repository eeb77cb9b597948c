// The two shading paths' entry points: the RTS look and the experimental linear-light one.

#include "model_shader_texts.h"

namespace tarvelo::renderer {

// The sun is worked out per vertex and the ring and interior lights per pixel. Lights combine by
// maximum, not by sum, so overlapping lamps do not brighten each other; a negative factor means
// outside and leaves the running maximum as it was. The sun factor doubles the cosine, so a cosine
// of 0.5 already gives full light. With ring 2 and three ring lights, the loop reads near_lights
// 18 to 20, then the lamps from 90. Material -12 drops the sun's ambient and uses that colour as
// the directional light instead. The alpha cutoff is 0.3.
const std::string_view wgsl_path0_body = R"(
// Transformed normal; Circumference surfaces are lit as if they faced straight up.
fn rts_normal(v: VertexIn, place: Placement) -> vec3<f32> {
    return select((place.normal * vec4<f32>(v.normal, 1.0)).xyz, vec3<f32>(0.0, 1.0, 0.0), draw.light_material == -9);
}

// Chosen with select and not with branches: the CPU rasteriser runs both sides of a branch and
// keeps every value written under one behind a mask, and reads a uniform under one lane by lane.
@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    var out: VertexOut;
    let place = place_vertex(v, &out);

    let sun = frame.lights[0];
    let material = draw.light_material;
    let named = draw.named_shader;
    let forced_unlit = material == -11 || material == -16;
    let unlit = named == 1 || named == 3 || named == 6 || forced_unlit;
    let lit = !unlit && material != -8;
    let normal = rts_normal(v, place);
    let emission = select(vec4<f32>(0.0, 0.0, 0.0, 1.0), v.colour2, material == -1);
    let sun_factor = clamp(-dot(normal, sun.direction) * 2.0, 0.0, 1.0);
    let night = material == -12;
    let light_ambient = select(sun.ambient, vec4<f32>(0.0, 0.0, 0.0, 1.0), night);
    let light_diffuse = select(sun.diffuse, sun.ambient, night);
    let lit_colour = max(max(light_diffuse * sun_factor, light_ambient), emission);
    let unlit_colour = select(vec4<f32>(v.colour1.rgb, 1.0), vec4<f32>(1.0), unlit);
    out.colour = select(unlit_colour, lit_colour, lit);
    out.normal = select(vec3<f32>(0.0), normal, lit || ring_count(out.ring) > 0);
    out.fog = fog_for(out.clip.w, out.world.xyz);
    return out;
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let read = read_texel(v);
    let texel = read.colour;
    if (!portal_keeps(v.portal, v.world.xyz)) {
        discard;
    }
    let material = draw.light_material;
    let named = draw.named_shader;
    let alpha_shader = named == 3 || named == 4 || named == 6 || named == 7 || material == -11 || material == -16;
    var colour = vec4<f32>(0.0);
    if (!(texel.a == 0.0 && alpha_shader)) {
        let shine = select(select(select(0.1, 0.04, material == -12), 0.8, material == -7), 0.3, material == -6);
        var light_colour = vec4<f32>(0.0);
        var specular = vec4<f32>(0.0);
        // The ring's lights, then the interior lamps, in one loop: each place that reads a light or
        // works out its shape is compiled once.
        let lights = ring_count(v.ring);
        let count = lights + min(i32(frame.fog_distance.z), 8);
        for (var i = 0; i < count; i = i + 1) {
            let interior = i >= lights;
            let light = frame.near_lights[select(v.ring * 9u + u32(i), 90u + u32(i - lights), interior)];
            let factor = near_light_factor(light, v.world, v.normal, interior);
            let outside = factor < 0.0;
            light_colour = select(max(light_colour, light.diffuse * factor), light_colour, outside);
            specular = select(max(specular, light.diffuse * factor * shine), specular, outside);
        }
        specular.a = 0.0;
        colour = texel * max(v.colour, light_colour) + specular;
        let fogged = vec4<f32>((1.0 - v.fog.a) * colour.rgb + v.fog.a * v.fog.rgb, colour.a);
        colour = select(colour, fogged, v.fog.a > 0.0);
    }
    if (alpha_test) {
        if (alpha_to_coverage) {
            colour.a = coverage_alpha(colour.a, 0.3, read.width, read.mip);
            if (colour.a <= 0.0) {
                discard;
            }
        } else if (!(colour.a > 0.3)) {
            discard;
        }
    }
    return colour;
}
)";

// Colours are raised to the power 2.2, lit by summing in linear light, then brought back for
// display. The shoulder leaves values up to 0.6 alone and maps 1.0 to about 0.85; hdr_output skips
// it. Lamps come from the cluster lists when effects.flags.x is set, otherwise from the vertex's
// ring, and interior lamps are added in both cases. Blended surfaces keep an occlusion of 1.
// Vertex fog is mixed in after the conversion to display values, and not when the aerial effect
// has already been applied. With effects.flags.y at 2 the occlusion itself is returned. The alpha
// cutoff is 0.5.
const std::string_view wgsl_path1_body = R"(
fn to_linear(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn to_display(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
}

// Highlights roll off above the knee instead of clipping.
fn shoulder(c: vec3<f32>) -> vec3<f32> {
    let rolled = vec3<f32>(0.6) + 0.4 * (vec3<f32>(1.0) - exp(-(c - vec3<f32>(0.6)) / 0.4));
    return select(c, rolled, c > vec3<f32>(0.6));
}

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    var out: VertexOut;
    let place = place_vertex(v, &out);
    let material = draw.light_material;
    if (material == -9) {
        out.normal = vec3<f32>(0.0, 1.0, 0.0);
    } else {
        out.normal = (place.normal * vec4<f32>(v.normal, 0.0)).xyz;
    }
    out.colour = vec4<f32>(0.0);
    if (material == -11) {
        out.colour = v.colour1;
    } else if (material == -1) {
        out.colour = v.colour2;
    }
    out.fog = fog_for(out.clip.w, out.world.xyz);
    return out;
}

fn lamp_light(light: Light, world: vec4<f32>, n: vec3<f32>) -> vec3<f32> {
    if (frame.fog_distance.w > 0.5) {
        return physical_light(light, world, n) * to_linear(light.diffuse.rgb);
    }
    let factor = light_factor(light, world, n);
    if (factor > 0.0) {
        return to_linear(light.diffuse.rgb * factor);
    }
    return vec3<f32>(0.0);
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let read = read_texel(v);
    let texel = read.colour;
    let world = v.world.xyz;
    if (!portal_keeps(v.portal, world)) {
        discard;
    }
    var coverage = texel.a;
    if (alpha_test) {
        if (alpha_to_coverage) {
            coverage = coverage_alpha(texel.a, 0.5, read.width, read.mip);
            if (coverage <= 0.0) {
                discard;
            }
        } else if (texel.a < 0.5) {
            discard;
        }
    }
    let material = draw.light_material;
    let named = draw.named_shader;
    let unlit = named == 1 || named == 3 || named == 6 || (material == -8 && frame.shading.y < 0.5) ||
        material == -16;
    let base = to_linear(texel.rgb);
    var colour = base;
    var occlusion = 1.0;
    if (!unlit) {
        let sun = frame.lights[0];
        let sun_colour = to_linear(sun.diffuse.rgb);
        let sky_colour = to_linear(sun.ambient.rgb);
        let view = normalize(frame.eye.xyz - world);
        let n = normalize(v.normal);
        let to_sun = -normalize(sun.direction);
        let facing = max(dot(n, to_sun), 0.0);
        let sun_strength = clamp(dot(sun_colour, vec3<f32>(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
        var ambient = sky_colour * (1.0 - 0.65 * sun_strength) * mix(0.55, 1.0, n.y * 0.5 + 0.5) *
            mix(1.0, frame.shading.x, 1.0 - sun_strength);
        let shadow = effects_shadow(world, n, v.clip);
        if (!blended) {
            occlusion = effects_ao(v.clip);
        }
        ambient = ambient * occlusion;
        var diffuse = sun_colour * facing * shadow;
        var bounce = effects.lamps.y * (sun_colour * max(to_sun.y, 0.0) + sky_colour * (1.0 - 0.65 * sun_strength)) *
            (0.5 - 0.5 * n.y) * occlusion;
        var strength = 0.04;
        var sharpness = 16.0;
        if (material == -6) {
            strength = 0.25;
            sharpness = 32.0;
        } else if (material == -7) {
            strength = 0.6;
            sharpness = 64.0;
        } else if (material == -11) {
            ambient = max(ambient, to_linear(v.colour.rgb));
        } else if (material == -12) {
            ambient = vec3<f32>(0.0);
            bounce = vec3<f32>(0.0);
            diffuse = sky_colour * facing;
            strength = 0.0;
        }
        let highlight = sun_colour * strength * pow(max(dot(n, normalize(to_sun + view)), 0.0), sharpness) *
            step(0.0, dot(n, to_sun)) * shadow;

        var lamps = vec3<f32>(0.0);
        if (effects.flags.x != 0u) {
            let cluster = effects_cluster(v.clip, world);
            let per_cluster = effects.clusters.w;
            let count = min(cluster_counts[cluster], per_cluster);
            for (var i = 0u; i < count; i = i + 1u) {
                let index = cluster_lights[cluster * per_cluster + i];
                let added = lamp_light(scene_lights[index], v.world, n);
                if (any(added > vec3<f32>(0.0))) {
                    lamps = lamps + added * effects_lamp_shadow(index, world, n, v.clip);
                }
            }
        } else {
            let lights = ring_count(v.ring);
            for (var i = 0; i < lights; i = i + 1) {
                let light = frame.near_lights[v.ring * 9u + u32(i)];
                lamps = lamps + lamp_light(light, v.world, n) * effects_lamp_shadow_of(light, world, n, v.clip);
            }
        }
        let interior = min(i32(frame.fog_distance.z), 8);
        for (var i = 0; i < interior; i = i + 1) {
            let light = frame.near_lights[90 + i];
            let factor = interior_factor(light, v.world, n);
            if (factor > 0.0) {
                lamps = lamps + to_linear(light.diffuse.rgb * factor);
            }
        }
        lamps = lamps * (1.0 - effects.lamps.x);
        colour = base * (ambient + diffuse + lamps + bounce) + highlight;
        if (material == -1) {
            colour = max(colour, base * to_linear(v.colour.rgb));
        }
    }
    let aerial = effects.flags.z != 0u;
    if (aerial) {
        colour = effects_aerial(colour, world);
    }
    if (effects.flags.y == 2u) {
        return vec4<f32>(occlusion, occlusion, occlusion, coverage);
    }
    var display: vec3<f32>;
    if (hdr_output) {
        display = to_display(max(colour, vec3<f32>(0.0)));
    } else {
        display = to_display(shoulder(colour));
    }
    if (!aerial && v.fog.a > 0.0) {
        display = mix(display, v.fog.rgb, v.fog.a);
    }
    return vec4<f32>(display, coverage);
}
)";

}  // namespace tarvelo::renderer

/*
 * Follows a shape descriptor to the shape it names and on to that shape's textures, writing the
 * trail to one stream. Each stage needs the result of the one before, so a failed lookup or parse
 * returns early with its exit code, and the lines already printed show how far the search came.
 * The descriptor and the textures are looked up through the caller's search context, the shape
 * just in the folder where the descriptor was found. Trouble with a texture is printed but leaves
 * the exit code alone.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/formats/shapes/shape_envelope.h"
#include "tarvelo/formats/text/envelope_names.h"
#include "tarvelo/formats/textures/ace_reader.h"

#include <ostream>

namespace tarvelo::tools {
namespace {

// The pointer borrows the string's buffer, so the string must outlive it and stay unchanged.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void dump_texture(std::ostream& out, const core::Vfs& vfs, const renderer::SearchContext& context,
                  const std::string& name) {
  out << "texture reference: " << name << '\n';
  const auto result =
      renderer::content_search_paths(vfs, renderer::ContentKind::texture, generic_text(name), context);
  print_resolution(out, "texture", result);
  if (!result.found) return;
  // A failed read becomes an empty string, so the probe and the decoder run on zero bytes and
  // report that in their own words.
  const std::string bytes = vfs.read(*result.found).value_or(std::string());
  const formats::AceEnvelope e = formats::probe_ace_envelope(bytes_of(bytes), bytes.size());
  out << "ace representation: " << formats::compression_name(static_cast<uint32_t>(e.kind)) << '\n';
  out << "ace probe: " << e.note << '\n';
  if (e.has_inflated_size) out << "ace declared inflated size: " << e.inflated_size << " bytes\n";
  if (e.has_header) {
    out << "ace header: version=" << e.version << " options=" << e.options << " size=" << e.width << 'x'
        << e.height << " format-code=" << e.format_code << " channels=" << e.channels << '\n';
  }
  // Decoding runs whatever the probe said, since a recognised envelope may still hold a body that
  // does not decode.
  const formats::AceDecodeResult decoded = formats::decode_ace(bytes_of(bytes), bytes.size());
  if (decoded.image) {
    // Four bytes a pixel: a 16x16 texture gives 1024 bytes.
    out << "ace decoded RGBA8: " << decoded.image->width << 'x' << decoded.image->height << " ("
        << decoded.image->pixels.size() << " bytes)\n";
  } else {
    out << "ace decode: unavailable; " << decoded.error << '\n';
  }
}

}  // namespace

int dump_shape_description(std::ostream& out, const core::Vfs& vfs, const renderer::SearchContext& context,
                           const std::filesystem::path& sd) {
  const auto found =
      renderer::content_search_paths(vfs, renderer::ContentKind::shape, generic_text(sd), context);
  print_resolution(out, "sd", found);
  if (!found.found) return kAssetDumpNotFound;
  const formats::ShapeDescriptor descriptor = formats::load_sd_file(vfs, *found.found);
  if (!descriptor.shape) {
    out << "sd parse error: " << descriptor.error << '\n';
    return kAssetDumpUnreadable;
  }
  out << "shape reference: " << descriptor.shape->name << '\n';
  // ROUTES/Demo/SHAPES/DemoStation.sd leads to DemoStation.s in that same folder, with no second
  // try in GLOBAL.
  const auto shape = resolve_in_folder(vfs, renderer::ContentKind::shape, found.found->parent(),
                                       generic_text(descriptor.shape->name));
  print_resolution(out, "shape", shape);
  if (!shape.found) return kAssetDumpNotFound;

  const std::string bytes = vfs.read(*shape.found).value_or(std::string());
  const formats::ShapeEnvelope envelope = formats::describe_shape_envelope(bytes);
  out << "shape representation: " << formats::encoding_name(static_cast<uint32_t>(envelope.kind)) << '\n';
  out << "shape probe: " << envelope.description << '\n';
  if (envelope.has_declared_size)
    out << "shape declared inflated size: " << envelope.declared_size << " bytes\n";
  // An uncompressed shape skips this block, so it lists no textures and still counts as a success.
  if (envelope.kind == formats::ShapeEnvelopeKind::compressed_binary) {
    const formats::ShapeBytes body = formats::inflate_shape_body(bytes);
    if (!body.ok) {
      out << "shape inflate error: " << body.error << '\n';
      return kAssetDumpUnreadable;
    }
    out << "shape inflated body: " << body.body.size() << " bytes\n";
    const formats::ShapeImageList images = formats::read_shape_images(body.body);
    if (!images.error.empty()) {
      out << "texture references: unavailable; " << images.error << '\n';
    } else {
      out << "texture references: " << images.names.size() << '\n';
      for (const auto& name : images.names) dump_texture(out, vfs, context, name);
    }
  }
  // An invalid envelope is turned into an exit code here, after its probe lines are out.
  return envelope.kind == formats::ShapeEnvelopeKind::invalid ? kAssetDumpUnreadable : kAssetDumpOk;
}

}  // namespace tarvelo::tools

// sigcfg.dat: light textures and colours, signal types, shapes and script names.

#include <tarvelo/formats/signals/signal_config.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::SignalConfig config = formats::parse_sigcfg(tarvelo::fuzz::as_text(data, size));
  // Parsing alone does not follow the references between tables. These loops look up each
  // sub-object's signal type in the whole configuration, and each aspect's draw state within its
  // own signal type.
  for (const formats::SignalShape& shape : config.signal_shapes) {
    for (const formats::SignalSubObject& sub : shape.sub_objects)
      (void)config.find_signal_type(sub.signal_type);
  }
  for (const formats::SignalType& type : config.signal_types) {
    (void)config.find_light_texture(type.light_texture);
    for (const formats::SignalTypeAspect& aspect : type.aspects)
      (void)type.draw_state_index(aspect.draw_state_name);
  }
  return 0;
}

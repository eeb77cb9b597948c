// The DLL host's messages, as either side reads what the other wrote into the shared view: the
// first byte picks the message, the rest is its payload.

#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/dllhost/unit_settings_codec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d = tarvelo::dllhost;

// The first byte chooses one decoder, which reads the remaining bytes into a fresh value. The
// decoders' results are not looked at, so a rejected payload ends the run like an accepted one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a byte there is no selector to read, and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  d::Reader r(data + 1, static_cast<std::uint32_t>(size - 1));
  // The remainder runs from 0 to 10, and default takes 10. A first byte of 25 gives 3, an enter
  // request; 21 gives 10, a named block.
  switch (data[0] % 11) {
    case 0: {
      d::HelloReply v;
      d::read_hello_reply(r, v);
      break;
    }
    case 1: {
      d::LoadRequest v;
      d::read_load_request(r, v);
      break;
    }
    case 2: {
      std::vector<d::LoadedDll> v;
      d::read_load_reply(r, v);
      break;
    }
    case 3: {
      d::EnterRequest v;
      d::read_enter_request(r, v);
      break;
    }
    case 4: {
      d::FrameState v;
      d::read_frame_request(r, v);
      break;
    }
    case 5: {
      d::LayoutRequest v;
      d::read_layout_request(r, v);
      break;
    }
    case 6: {
      d::SwitchReply v;
      d::read_switch_reply(r, v);
      break;
    }
    case 7: {
      d::UnitOutput v;
      d::read_unit_output(r, v);
      break;
    }
    case 8: {
      std::vector<d::UnitOutput> units;
      d::ConsistValues values;
      d::read_outputs(r, units, values);
      break;
    }
    case 9: {
      d::UnitSettings v;
      d::read_unit_settings(r, v);
      break;
    }
    default: {
      d::NamedBlock v;
      d::read_named_block(r, v);
      break;
    }
  }
  return 0;
}

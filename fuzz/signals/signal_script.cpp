// Signal script files: every SCRIPT block compiled and assembled, with and without a
// configuration that names its signal types.

#include <tarvelo/formats/signals/signal_config.h>
#include <tarvelo/formats/signals/signal_script_file.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

namespace {

// The configuration is parsed on the first call and kept until the process ends, so later inputs
// pay only for their own script.
const formats::SignalConfig& config() {
  // "Home" carries draw states and aspects while "Distant" has neither, so a script can be
  // compiled against a full and a bare signal type.
  static const formats::SignalConfig config = formats::parse_sigcfg(R"(SIMISA@@@@@@@@@@JINX0h0t______
SignalTypes ( 2
  SignalType ( "Home"
    SignalFnType ( NORMAL )
    SignalLightTex ( "ltex" )
    SignalDrawStates ( 2
      SignalDrawState ( 0 "Red" )
      SignalDrawState ( 1 "Green" )
    )
    SignalAspects ( 2
      SignalAspect ( STOP "Red" )
      SignalAspect ( CLEAR_2 "Green" )
    )
  )
  SignalType ( "Distant"
    SignalFnType ( DISTANCE )
    SignalLightTex ( "ltex" )
  )
)
ScriptFiles ( 1
  ScriptFile ( "sigscr.dat" )
)
)");
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // This is a view of the input, not a copy, and both compilations read the same bytes.
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  (void)formats::compile_signal_script_file(bytes, nullptr);
  (void)formats::compile_signal_script_file(bytes, &config());
  return 0;
}

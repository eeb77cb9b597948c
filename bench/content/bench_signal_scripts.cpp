// Compiling and assembling a route's signal scripts: generated files of some thousands of
// lines, reported in script lines per second.

#include <benchmark/benchmark.h>

#include <string>

#include "tarvelo/formats/signals/signal_script_assembler.h"
#include "tarvelo/formats/signals/signal_script_file.h"

namespace {

using namespace tarvelo::formats;

// One SCRIPT block of the shape real distant and home signals have: declarations, calls,
// nested conditions with else chains, comments.
std::string script_block(int n, int body_repeats, int& lines) {
  std::string s = "SCRIPT Sig" + std::to_string(n) + "\r\n";
  s += "extern float block_state ();\r\nextern float route_set ();\r\n"
       "extern float next_sig_lr ();\r\nextern float sig_feature ();\r\n"
       "extern float def_draw_state ();\r\nextern float state;\r\nextern float draw_state;\r\n"
       "float next_state;\r\nfloat bs;\r\nfloat rs;\r\n";
  // The SCRIPT line, seven externs and three local floats. This must match the text above, since
  // the line counter is never checked against it.
  lines += 11;
  for (int i = 0; i < body_repeats; ++i) {
    s += "// look at the block and the route ahead\r\n"
         "bs = block_state ();\r\n"
         "rs = route_set ();\r\n"
         "next_state = next_sig_lr (SIGFN_NORMAL);\r\n"
         "if (bs !=# BLOCK_CLEAR || !rs) {\r\n"
         "    state = SIGASP_STOP;\r\n"
         "} else if (next_state ==# SIGASP_STOP && sig_feature (SIGFEAT_USER1)) {\r\n"
         "    state = SIGASP_APPROACH_1;\r\n"
         "} else if (next_state <=# SIGASP_APPROACH_2) {\r\n"
         "    state = SIGASP_APPROACH_3;\r\n"
         "} else {\r\n"
         "    state = SIGASP_CLEAR_2;\r\n"
         "}\r\n"
         "/*RTS# draw_state = def_draw_state (state); */\r\n";
    // Lines in one repeat of the body; BM_AssembleListing divides by the same 14.
    lines += 14;
  }
  return s;
}

std::string script_file(int total_lines, int& lines) {
  std::string text = "SIMISA@@@@@@@@@@JINX0s1t______\r\n\r\n";
  lines = 2;
  // Only whole blocks are added, each of 11 + 20 * 14 = 291 lines, so the file runs past the
  // request: 2000 gives seven blocks and 2 + 7 * 291 = 2039 lines. The number n keeps the script
  // names distinct.
  for (int n = 0; lines < total_lines; ++n) text += script_block(n, 20, lines);
  return text;
}

void BM_CompileAndAssembleFile(benchmark::State& state) {
  int lines = 0;
  const std::string text = script_file(static_cast<int>(state.range(0)), lines);
  std::size_t instructions = 0;
  for (auto _ : state) {
    SignalScriptFile file = compile_signal_script_file(text, nullptr);
    // Reset on each pass, so the counter reports one compile's instructions and not the sum over
    // all iterations.
    instructions = 0;
    for (const auto& s : file.scripts) {
      if (!s.error.empty()) state.SkipWithError(s.error.c_str());
      instructions += s.program.size();
    }
    benchmark::DoNotOptimize(file);
  }
  state.counters["lines"] = lines;
  state.counters["instructions"] = static_cast<double>(instructions);
  // The library multiplies the value by the iterations and divides by the time: 2039 lines at 10
  // ms a pass show as 203900 lines/s. It uses the lines generated, not the number asked for.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompileAndAssembleFile)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The assembler alone, over the listing of one large block.
void BM_AssembleListing(benchmark::State& state) {
  int lines = 0;
  // An argument of 4000 gives 4000 / 14 = 285 repeats, or 11 + 285 * 14 = 4001 lines.
  std::string block = script_block(0, static_cast<int>(state.range(0)) / 14, lines);
  SignalCompileContext ctx;
  ctx.text = block.substr(block.find('\n') + 1);  // the statements after the SCRIPT line
  // Has to come before the compile, as each repeat keeps its draw_state assignment inside an RTS#
  // comment.
  unhide_rts_comments(ctx.text);
  // Run once, outside the timed loop: it leaves in ctx the listing and declarations that every
  // pass below assembles from.
  compile_signal_statements(ctx, 0, ctx.text.size(), 0);
  std::size_t listing_lines = 0;
  for (char c : ctx.listing) listing_lines += c == '\n';
  for (auto _ : state) {
    // Each pass starts from an empty script, so no result carries over; the copy of the listing is
    // therefore part of the time.
    SignalScript script;
    script.listing = ctx.listing;
    assemble_signal_script(script, ctx.declarations);
    // Follows the assembly because it analyses the script that the call above has just filled in.
    script.reads_local_before_write = analyse_signal_program(script);
    benchmark::DoNotOptimize(script);
  }
  state.counters["listing lines/s"] =
      benchmark::Counter(static_cast<double>(listing_lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AssembleListing)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

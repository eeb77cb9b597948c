#include "tarvelo/formats/signals/signal_script_file.h"

#include <set>
#include <string>

#include "signal_script_chars.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/signals/signal_script_assembler.h"
#include "tarvelo/formats/signals/signal_script_compiler.h"
#include "tarvelo/formats/text/content_path.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats {

using namespace script_chars;

namespace {

constexpr std::string_view kKeyword = "SCRIPT";
// The first characters of a file are a header line and are never searched.
constexpr std::size_t kSearchStart = 32;

bool keyword_at(const std::string& text, std::size_t p) {
  return text.compare(p, kKeyword.size(), kKeyword) == 0 && (p == 0 || is_blank(at(text, p - 1))) &&
         (p + kKeyword.size() >= text.size() || is_blank(at(text, p + kKeyword.size())));
}

// The next "SCRIPT" standing as a word at or after from; the text's size when none. Letters
// inside a longer word (MYSCRIPTVAR) neither start nor end a block.
std::size_t next_keyword(const std::string& text, std::size_t from) {
  while (from < text.size()) {
    const std::size_t hit = text.find(kKeyword, from);
    if (hit == std::string::npos) break;
    if (keyword_at(text, hit)) return hit;
    from = hit + 1;
  }
  return text.size();
}

void compile_block(SignalCompileContext& ctx, std::size_t body, std::size_t block_end, bool utf8_names,
                   const SignalConfig* config, std::set<std::string>& taken, SignalScriptFile& out) {
  const std::string& text = ctx.text;
  std::size_t q = body;
  while (q < block_end && is_blank(at(text, q))) ++q;
  std::size_t line_end = q;
  while (line_end < block_end && text[line_end] != '\n' && text[line_end] != '\r') ++line_end;
  std::size_t name_end = q;
  while (name_end < line_end && at(text, name_end) > 32 && text[name_end] != '(' && text[name_end] != ')') {
    ++name_end;
  }
  const std::string_view raw_name = std::string_view(text).substr(q, name_end - q);
  const std::string name =
      lower_signal_name(utf8_names ? std::string(raw_name) : signal_script_name_to_utf8(raw_name));

  if (config != nullptr && config->find_signal_type(name) == nullptr) {
    out.messages.push_back("script " + name + ": no signal type of that name");
    return;
  }
  if (!taken.insert(name).second) {
    out.messages.push_back("script " + name + ": a second script for this signal type (skipped)");
    return;
  }

  // Statements start on the line after the name, past CR LF or a lone line end.
  std::size_t start = line_end;
  if (start < block_end) start += (text[start] == '\r' && at(text, start + 1) == '\n') ? 2 : 1;

  SignalScript script;
  script.name = name;
  ctx.listing.clear();
  ctx.declarations.clear();
  ctx.nesting = 0;
  try {
    if (start < block_end) compile_signal_statements(ctx, start, block_end - start, 0);
    script.listing = ctx.listing;
    assemble_signal_script(script, ctx.declarations);
    script.reads_local_before_write = analyse_signal_program(script);
  } catch (const CompileError& e) {
    if (script.listing.empty()) script.listing = ctx.listing;
    script.error = e.what();
    out.messages.push_back("script " + name + ": " + script.error);
  }
  out.scripts.push_back(std::move(script));
}

// Names are Windows-1251 in files of 8-bit text; a file that came as UTF-16, or that is UTF-8
// throughout, has them in UTF-8 like the signal configuration's type names.
SignalScriptFile compile_text(std::string text, bool from_utf16, const SignalConfig* config) {
  SignalScriptFile out;
  SignalCompileContext ctx;
  const bool utf8_names = from_utf16 || core::is_valid_utf8(text);
  ctx.text = std::move(text);
  unhide_rts_comments(ctx.text);

  std::set<std::string> taken;
  std::size_t keyword = next_keyword(ctx.text, kSearchStart);
  while (keyword < ctx.text.size()) {
    const std::size_t body = keyword + kKeyword.size();
    const std::size_t block_end = next_keyword(ctx.text, body);
    compile_block(ctx, body, block_end, utf8_names, config, taken, out);
    keyword = block_end;
  }
  return out;
}

bool starts_utf16(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

}  // namespace

SignalScriptFile compile_signal_script_file(std::string_view bytes, const SignalConfig* config) {
  std::string error;
  std::optional<std::string> text = read_text_utf8(bytes, &error);
  if (!text) {
    SignalScriptFile out;
    out.messages.push_back(error);
    return out;
  }
  return compile_text(std::move(*text), starts_utf16(bytes), config);
}

SignalScriptFile load_signal_scripts(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                                     const SignalConfig& config) {
  SignalScriptFile all;
  std::set<std::string> gathered;
  for (const std::string& file_name : config.script_files) {
    std::string error;
    std::optional<std::string> bytes;
    // A name that climbs above the content root is not ours to read.
    if (const auto path = join_content_name(route_folder, file_name)) bytes = vfs.read(*path, &error);
    // Read as every other content text file is: a UTF-16 file that cannot be converted is
    // reported like one that cannot be read, never compiled as empty.
    std::optional<std::string> text = bytes ? read_text_utf8(*bytes, &error) : std::nullopt;
    if (!text) {
      all.messages.push_back("script file " + file_name + ": " +
                             (error.empty() ? std::string("not found") : error));
      continue;
    }
    SignalScriptFile file = compile_text(std::move(*text), starts_utf16(*bytes), &config);
    for (auto& m : file.messages) all.messages.push_back(file_name + ": " + m);
    for (auto& script : file.scripts) {
      if (!gathered.insert(lower_signal_name(script.name)).second) {
        all.messages.push_back(file_name + ": script " + script.name +
                               " defined again in another file (skipped)");
        continue;
      }
      all.scripts.push_back(std::move(script));
    }
  }
  return all;
}

}  // namespace tarvelo::formats

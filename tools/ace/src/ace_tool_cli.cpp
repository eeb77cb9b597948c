/*
 * Runs the command line of the ACE texture converter. run_ace_tool picks a direction from the
 * first word or, without one, from the kind of the first input, then gathers files by extension
 * and converts them one at a time. Clashing output names are looked for before any conversion, and
 * the ACE format is asked for only after that check passes. The no-wait flag is shared by the
 * whole process, so it is set before the first point where the program could stop for Enter.
 */
#include "tarvelo/ace_tool/ace_tool_cli.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <ostream>

#include "tarvelo/ace_tool/shell_registration.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/platform/console_session.h"
#include "tarvelo/platform/shell_open.h"

namespace tarvelo::tools {
namespace fs = std::filesystem;

namespace {

bool g_no_wait = false;

// Hands back the exit code it was given so that callers can return it directly: 0 when help was
// asked for, 1 when the command line was unusable.
int help(std::ostream& out, std::istream& in, bool wait, int code) {
  out << kAceToolHelp;
  out.flush();
  if (wait) wait_for_enter(in, out);
  return code;
}

}  // namespace

const char* const kAceToolHelp =
    "tarvelo-ace: текстуры ACE (MSTS / RTS) в PNG и обратно\n"
    "\n"
    "  tarvelo-ace <файл.ace>                 PNG рядом и открыть его\n"
    "  tarvelo-ace to-png <файл.ace | папка> [--out <папка>] [--mips] [--recursive]\n"
    "  tarvelo-ace to-ace <файл.png | папка> [--out <папка>] [--format dxt1|rgb|rgb-mask|rgba|auto]\n"
    "                                         [--no-mips] [--no-zlib] [--recursive]\n"
    "  tarvelo-ace <файл.png | папка>         в ACE, спросив формат\n"
    "  tarvelo-ace --register | --unregister  открывать .ace этой программой, пункты в меню\n"
    "                                         PNG и папок (только для этого пользователя;\n"
    "                                         прежняя программа для .ace возвращается при снятии)\n"
    "  --no-wait                              не ждать Enter в конце\n"
    "\n"
    "Заменённый файл .ace сохраняется один раз как <имя>.ace.bak.\n";

void set_no_wait(bool no_wait) { g_no_wait = no_wait; }

// Holds the console until a line is read. With the no-wait flag set, or when console_is_own says
// no, it returns at once and takes nothing from the input. End of input also ends the wait, since
// the result of getline is not looked at.
void wait_for_enter(std::istream& in, std::ostream& out) {
  if (g_no_wait || !platform::console_is_own()) return;
  out << "\nНажмите Enter, чтобы закрыть.";
  out.flush();
  std::string line;
  std::getline(in, line);
}

// Compares the last suffix, dot included, so the extension passed in must be lower case and start
// with a dot. "Wall.ACE" matches ".ace"; "wall.ace.bak" yields ".bak" and does not. A name such as
// ".ace" counts as having no extension.
bool has_extension(const fs::path& path, const std::string& extension) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  // In ".." the last dot is at index 1, which the test for index 0 misses, so that name is
  // excluded by itself.
  if (dot == std::string::npos || dot == 0 || name == "." || name == "..") return false;
  return formats::lower_copy(name.substr(dot)) == extension;
}

// A path that is not a folder is judged by its name alone, without checking that it exists. A
// wrong extension gives an empty list, not an error.
std::vector<fs::path> collect_files(const fs::path& path, const std::string& extension, bool recursive) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    if (has_extension(path, extension)) files.push_back(path);
    return files;
  }
  // A folder that cannot be listed (or a sub-folder that cannot be opened) contributes what could be read.
  auto take = [&](const fs::directory_entry& entry) {
    std::error_code fec;
    if (entry.is_regular_file(fec) && has_extension(entry.path(), extension)) files.push_back(entry.path());
  };
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      take(*it);
  } else {
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      take(*it);
  }
  // Directory iteration has no defined order; sorting makes the conversion order and the clash
  // message repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

struct FoundFile {
  fs::path path;
  fs::path folder;  // the folder input it was found in; empty for a file input
};

// Keeps the order of the inputs and does not merge overlapping ones: a file named twice is listed
// twice.
std::vector<FoundFile> found_files(const std::vector<fs::path>& inputs, const std::string& extension,
                                   bool recursive) {
  std::vector<FoundFile> files;
  for (const fs::path& input : inputs) {
    std::error_code ec;
    const fs::path folder = fs::is_directory(input, ec) ? input : fs::path();
    for (fs::path& file : collect_files(input, extension, recursive))
      files.push_back({std::move(file), folder});
  }
  return files;
}

// Two files that would be written to one name: the second would overwrite the first, so nothing
// is written and both are named.
bool refuse_double_names(const std::vector<FoundFile>& files, AceToolOptions options,
                         const std::string& extension, std::ostream& out) {
  // Maps each output path to the first source that claims it. Paths are normalised as text, so
  // "out/./a.png" and "out/a.png" are one key.
  std::map<fs::path, fs::path> targets;
  for (const FoundFile& file : files) {
    options.input_folder = file.folder;
    const fs::path target = output_path(file.path, options, extension);
    const auto [it, inserted] = targets.emplace(target.lexically_normal(), file.path);
    if (!inserted) {
      out << "Два файла пишутся в " << target.string() << ": " << it->second.string() << " и "
          << file.path.string() << "; ничего не записано\n";
      return true;
    }
  }
  return false;
}

}  // namespace

// The flag is true for a format named outright and false for auto, where dxt1 is only the starting
// point. Case does not matter, and unknown text gives nullopt, which ends the run with code 1.
std::optional<FormatChoice> parse_ace_format(const std::string& text) {
  const std::string value = formats::lower_copy(text);
  using tools::AceFormat;
  if (value == "dxt1") return FormatChoice{AceFormat::dxt1, true};
  if (value == "rgb") return FormatChoice{AceFormat::rgb, true};
  if (value == "rgb-mask" || value == "mask") return FormatChoice{AceFormat::rgb_mask, true};
  if (value == "rgba") return FormatChoice{AceFormat::rgba, true};
  if (value == "auto") return FormatChoice{AceFormat::dxt1, false};
  return std::nullopt;
}

// Returns the same pairs as parse_ace_format. An empty line, unexpected text and the end of input
// all fall through to the automatic choice, so the question is never repeated.
FormatChoice ask_ace_format(const std::string& name, std::istream& in, std::ostream& out) {
  out << "Формат ACE для " << name << ":\n"
      << "  1 - DXT1: сжатие, в 4-6 раз меньше; прозрачность только 0/1 (маска)\n"
      << "  2 - RGB без сжатия, без прозрачности\n"
      << "  3 - RGB + маска: без потерь цвета, прозрачность 0/1\n"
      << "  4 - RGBA: без сжатия, полная прозрачность (стёкла, дым)\n"
      << "  Enter - сам: DXT1, а если есть полупрозрачное - RGBA\n> ";
  out.flush();
  std::string line;
  std::getline(in, line);
  // Input with Windows line ends can leave a '\r' behind, and "1\r" would not equal "1".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  using tools::AceFormat;
  if (line == "1") return {AceFormat::dxt1, true};
  if (line == "2") return {AceFormat::rgb, true};
  if (line == "3") return {AceFormat::rgb_mask, true};
  if (line == "4") return {AceFormat::rgba, true};
  return {AceFormat::dxt1, false};
}

int run_ace_tool(std::vector<std::string> args, const fs::path& program, std::istream& in,
                 std::ostream& out) {
  // Taken out first, wherever it stands, so that args[0] is the command and the help paths honour
  // the flag too.
  const auto no_wait = std::find(args.begin(), args.end(), "--no-wait");
  if (no_wait != args.end()) {
    set_no_wait(true);
    args.erase(no_wait);
  }
  if (args.empty()) return help(out, in, true, 1);

  const std::string& first = args[0];
  if (first == "--help" || first == "-h") return help(out, in, true, 0);
  if (first == "--register") {
    const bool ok = register_shell(program);
    if (ok)
      out << "Готово: .ace открывается tarvelo-ace, в меню PNG и папок есть пункты Tarvelo.\n"
             "Если Windows всё равно открывает .ace другой программой: \"Открыть с помощью\" -> tarvelo-ace, "
             "\"Всегда\".\n";
    else
      out << "Не все ключи реестра удалось записать.\n";
    wait_for_enter(in, out);
    return ok ? 0 : 1;
  }
  if (first == "--unregister") {
    unregister_shell();
    out << "Связь .ace с tarvelo-ace и пункты меню убраны.\n";
    wait_for_enter(in, out);
    return 0;
  }

  std::string mode;
  std::size_t i = 0;
  // A named direction uses up args[0], so parsing starts at 1; otherwise args[0] is itself an
  // option or an input.
  if (first == "to-png" || first == "to-ace") {
    mode = first;
    i = 1;
  }
  AceToolOptions options;
  std::vector<fs::path> inputs;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--out" && has_value) {
      options.output_folder = args[++i];
      options.output_folder_given = true;
    } else if (a == "--mips") {
      options.write_mip_levels = true;
    } else if (a == "--recursive") {
      options.recursive = true;
    } else if (a == "--no-mips") {
      options.write_options.mipmaps = false;
    } else if (a == "--no-zlib") {
      options.write_options.zlib = false;
    } else if (a == "--format" && has_value) {
      const std::string& value = args[++i];
      const auto choice = parse_ace_format(value);
      if (!choice) {
        out << "Неизвестный формат: " << value << " (dxt1, rgb, rgb-mask, rgba, auto)\n";
        return 1;
      }
      options.format_choice = *choice;
      options.format_given = true;
    } else {
      inputs.emplace_back(a);
    }
  }
  if (inputs.empty()) return help(out, in, false, 1);
  if (options.output_folder_given) {
    std::error_code ec;
    fs::create_directories(options.output_folder, ec);
  }

  // Must be worked out before mode is filled in below. It marks the bare form with a single .ace,
  // which opens the picture afterwards; an explicit to-png does not.
  const bool open_mode = mode.empty() && inputs.size() == 1 && has_extension(inputs[0], ".ace");
  // The first input decides for all. With "a.ace b.png" the mode is to-png, and b.png adds nothing
  // because only .ace files are then collected.
  if (mode.empty()) {
    std::error_code ec;
    if (has_extension(inputs[0], ".ace"))
      mode = "to-png";
    else if (fs::is_directory(inputs[0], ec) || has_extension(inputs[0], ".png"))
      mode = "to-ace";
    else
      return help(out, in, false, 1);
  }

  int done = 0, failed = 0;
  if (mode == "to-png") {
    const std::vector<FoundFile> files = found_files(inputs, ".ace", options.recursive);
    if (refuse_double_names(files, options, ".png", out)) return 1;
    std::optional<fs::path> last;
    for (const FoundFile& file : files) {
      // Set for each file just as refuse_double_names does, so the conversion gets the same
      // options as the name check.
      options.input_folder = file.folder;
      if (auto png = ace_to_png(file.path, options, out)) {
        ++done;
        last = std::move(png);
      } else {
        ++failed;
      }
    }
    if (open_mode) {
      out.flush();
      if (last) {
        platform::open_with_shell(last->string());
        return 0;
      }
      // The warning box of a desktop: its title, then its text, on the error stream a launcher keeps.
      std::cerr << "tarvelo-ace: Не удалось прочитать " << inputs[0].filename().string() << "\n";
      return 1;
    }
  } else {
    const std::vector<FoundFile> files = found_files(inputs, ".png", options.recursive);
    if (files.empty()) {
      out << "PNG не найдено.\n";
      wait_for_enter(in, out);
      return 1;
    }
    if (refuse_double_names(files, options, ".ace", out)) return 1;
    // Asked once for the whole batch, and only now because the question names the single file or
    // gives the count, such as "12 PNG".
    if (!options.format_given)
      options.format_choice = ask_ace_format(
          files.size() == 1 ? files[0].path.filename().string() : std::to_string(files.size()) + " PNG", in,
          out);
    for (const FoundFile& file : files) {
      options.input_folder = file.folder;
      (png_to_ace(file.path, options, out) ? done : failed)++;
    }
  }

  out << "Готово: " << done;
  if (failed) out << ", с ошибкой: " << failed;
  out << "\n";
  out.flush();
  wait_for_enter(in, out);
  // A failed file does not stop the others, but it turns the exit code to 1.
  return failed ? 1 : 0;
}

}  // namespace tarvelo::tools

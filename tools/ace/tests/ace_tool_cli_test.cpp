// Runs the real tarvelo-ace binary in private temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tarvelo/ace_tool/ace_writer.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/test_support/paths.h"
#include "textures/ace_test_support.h"

// POSIX leaves this declaration to the program; posix_spawn below passes it on so the child gets
// the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using ace_test::quote;
using ace_test::run;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct ToolRun {
  int code = -1;
  std::string out, err;
};

std::string text_of(const fs::path& p) {
  const Bytes b = ace_test::read_bytes(p);
  return std::string(b.begin(), b.end());
}

// Runs the tool in `dir` with extra environment settings and the given standard input.
ToolRun tool(const ace_test::TempDir& dir, const std::string& args, const std::string& input = "",
             const std::string& env = "",
             const std::string& binary = tarvelo::test_support::built(TARVELO_ACE_TOOL)) {
  // Standard input comes from a file, so with no input given the tool meets end of file at once
  // instead of waiting.
  ace_test::write_bytes(dir / ".stdin", Bytes(input.begin(), input.end()));
  // The command changes into the folder first, so relative names in arguments and messages resolve
  // there. TMPDIR and XDG_DATA_HOME point inside it too, and bin comes first in PATH so that a
  // test can put its own programs ahead of the system's.
  const std::string command = "cd " + quote(dir.path) + " && env TMPDIR=" + quote(dir / "tmp") +
                              " XDG_DATA_HOME=" + quote(dir / "data") + " PATH=" + quote(dir / "bin") +
                              ":/usr/bin:/bin " + env + " " + quote(binary) + " " + args +
                              " <.stdin >.stdout 2>.stderr";
  fs::create_directories(dir / "tmp");
  fs::create_directories(dir / "bin");
  ToolRun r;
  r.code = run(command);
  r.out = text_of(dir / ".stdout");
  r.err = text_of(dir / ".stderr");
  return r;
}

// PNG32 forces an RGBA file whatever the source has. A failed ASSERT leaves only this helper, not
// the test that called it.
void make_png(const fs::path& p, const std::string& spec) {
  ASSERT_EQ(run("convert " + spec + " PNG32:" + quote(p)), 0);
}

// AE counts differing pixels, and compare exits with 0 only when it finds the images alike, so a
// comparison that fails to run also counts as different.
bool same_image(const fs::path& a, const fs::path& b) {
  return run("compare -metric AE " + quote(a) + " " + quote(b) + " null: 2>/dev/null") == 0;
}

}  // namespace

TEST(AceToolCli, HelpUsageAndFormatErrors) {
  ace_test::TempDir dir;
  // No arguments prints the help but counts as an error, while asking for help gives the same text
  // with code 0.
  ToolRun r = tool(dir, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.rfind("tarvelo-ace: текстуры ACE (MSTS / RTS) в PNG и обратно\n\n", 0), 0u);
  EXPECT_NE(r.out.find("Заменённый файл .ace сохраняется один раз как <имя>.ace.bak.\n"), std::string::npos);
  EXPECT_EQ(tool(dir, "--help anything").code, 0);
  EXPECT_EQ(tool(dir, "-h").out, r.out);
  EXPECT_EQ(tool(dir, "notes.txt").code, 1);
  EXPECT_EQ(tool(dir, "to-png --mips").out, r.out);  // options but no input

  make_png(dir / "x.png", "rose:");
  r = tool(dir, "to-ace x.png --format webp");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Неизвестный формат: webp (dxt1, rgb, rgb-mask, rgba, auto)\n");
  EXPECT_FALSE(fs::exists(dir / "x.ace"));
  EXPECT_TRUE(r.err.empty());

  fs::create_directories(dir / "empty");
  r = tool(dir, "empty");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "PNG не найдено.\n");

  // With Enter never coming (an open pipe on standard input), the help still returns at once: the
  // input is no terminal of the tool's own.
  int fds[2];
  // The parent keeps the write end open, so a read by the child would block rather than see end of
  // file.
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The child must not hold a write end of its own, or closing the parent's at the end would not
  // wake a blocked read.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // This string hides the helper of the same name from here on; it is not const because argv needs
  // writable pointers.
  std::string tool = tarvelo::test_support::built(TARVELO_ACE_TOOL);
  char* argv[] = {tool.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  int status = 0;
  pid_t done = 0;
  // Polls for up to 300 x 10 ms, about three seconds; waitpid gives 0 while the child still runs.
  for (int i = 0; i < 300 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Closing the write end lets a child stuck on input see end of file, so the blocking wait below
  // can finish. done stays 0 in that case and the check then fails.
  close(fds[1]);
  if (done == 0) waitpid(pid, &status, 0);
  EXPECT_EQ(done, pid) << "the tool waited for Enter on a pipe";
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(AceToolCli, PngToAceAndBackIsExact) {
  ace_test::TempDir dir;
  fs::create_directories(dir / "in");
  make_png(dir / "in" / "a.png", "rose: -resize 64x64!");
  make_png(dir / "in" / "b.png", "logo: -resize 32x32! -transparent white");
  // Asked once for both; answer 3 is RGB with a mask, which keeps the colours exactly.
  ToolRun r = tool(dir, "--no-wait in --no-zlib", "3\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("Формат ACE для 2 PNG:\n  1 - DXT1", 0), 0u) << r.out;
  const std::size_t kb = fs::file_size(dir / "in" / "a.ace") / 1024;
  EXPECT_NE(r.out.find("> in/a.png -> in/a.ace (RGB + маска, 64 x 64, " + std::to_string(kb) + " КБ)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nГотово: 2\n"), std::string::npos);
  EXPECT_TRUE(r.err.empty());

  // The count leaves out the full size: 64 halves to 32, 16, 8, 4, 2 and 1, which is 6 levels, and
  // 32 gives 5.
  r = tool(dir, "to-png in/a.ace in/b.ace --out out --mips");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "in/a.ace -> out/a.png (64 x 64)\n  мипмапы: 6 (из файла)\n"
            "in/b.ace -> out/b.png (32 x 32)\n  мипмапы: 5 (из файла)\nГотово: 2\n");
  EXPECT_TRUE(same_image(dir / "in" / "a.png", dir / "out" / "a.png"));
  EXPECT_TRUE(same_image(dir / "in" / "b.png", dir / "out" / "b.png"));
  // The files are numbered by level, so level 6 of a 64 x 64 texture is 64 / 2^6 = 1 pixel wide.
  EXPECT_EQ(
      tarvelo::test_support::output("identify -format '%w %h %z;' " + quote(dir / "out" / "a_mip6.png") +
                                    " " + quote(dir / "out" / "a.png"))
          .out,
      "1 1 8;64 64 8;");
}

// Textures of one name in two folders: the output mirrors the folders, so both are written and
// the count is the count of files written. Two inputs that would meet in one name write nothing.
TEST(AceToolCli, RecursiveOutputKeepsSameNamedFilesApart) {
  ace_test::TempDir dir;
  fs::create_directories(dir / "in" / "one");
  fs::create_directories(dir / "in" / "two" / "deep");
  make_png(dir / "in" / "one" / "t.png", "rose: -resize 16x16!");
  make_png(dir / "in" / "two" / "deep" / "t.png", "logo: -resize 8x8!");
  ToolRun r = tool(dir, "to-ace in --recursive --format rgb");
  ASSERT_EQ(r.code, 0) << r.out;
  fs::remove(dir / "in" / "one" / "t.png");
  fs::remove(dir / "in" / "two" / "deep" / "t.png");

  r = tool(dir, "to-png in --recursive --out out");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "in/one/t.ace -> out/one/t.png (16 x 16)\n"
            "in/two/deep/t.ace -> out/two/deep/t.png (8 x 8)\nГотово: 2\n");
  size_t written = 0;
  // A folder adds 0 and a file adds 1, so out/one and the other folders do not count.
  for (const auto& e : fs::recursive_directory_iterator(dir / "out")) written += e.is_regular_file();
  EXPECT_EQ(written, 2u);

  fs::remove_all(dir / "out");
  // Files named one by one carry no folder into the output, unlike files found through a folder,
  // so both would become out/t.png.
  r = tool(dir, "to-png in/one/t.ace in/two/deep/t.ace --out out");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Два файла пишутся в out/t.png: in/one/t.ace и in/two/deep/t.ace; ничего не записано\n");
  EXPECT_FALSE(fs::exists(dir / "out" / "t.png"));
}

TEST(AceToolCli, FormatsWarningsAndBackup) {
  ace_test::TempDir dir;
  make_png(dir / "solid.png", "rose: -resize 16x16!");
  make_png(dir / "glass.png", "rose: -resize 16x16! -alpha set -channel A -evaluate set 40%");
  make_png(dir / "odd.png", "rose: -resize 100x60!");
  // An empty answer takes the default, which picks by content: the opaque images become DXT1 and
  // the translucent one RGBA.
  ToolRun r = tool(dir, "to-ace solid.png glass.png odd.png", "\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("solid.png -> solid.ace (DXT1, 16 x 16, 0 КБ)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("glass.png -> glass.ace (RGBA, 16 x 16, "), std::string::npos) << r.out;
  // 2 КБ stands for any size from 2048 to 3071 bytes, and 0 КБ above for less than 1024.
  EXPECT_NE(r.out.find("odd.png -> odd.ace (DXT1, 100 x 60, 2 КБ)\n  размер не степень двойки: без мипмапов "
                       "(RTS построит их сам)\n"),
            std::string::npos)
      << r.out;
  r = tool(dir, "to-ace glass.png --format RGB");
  EXPECT_NE(r.out.find("(RGB, 16 x 16, 1 КБ)\n  RGB: прозрачность отброшена\n"), std::string::npos) << r.out;

  // The first replaced ACE is kept as .ace.bak, and later runs leave that backup alone.
  const Bytes first = ace_test::read_bytes(dir / "solid.ace");
  // Two more runs are needed: the first should keep the DXT1 file as the backup, and the second
  // would overwrite it with the RGBA file if the backup were renewed each time.
  ASSERT_EQ(tool(dir, "to-ace solid.png --format rgba").code, 0);
  ASSERT_EQ(tool(dir, "to-ace solid.png --format rgb").code, 0);
  EXPECT_EQ(ace_test::read_bytes(dir / "solid.ace.bak"), first);
  const auto back = tarvelo::formats::read_ace_file(dir / "solid.ace");
  ASSERT_TRUE(back.image);

  // A file that cannot be read fails alone and is counted.
  ace_test::write_bytes(dir / "bad.png", Bytes{'n', 'o'});
  // The bad file comes first, so the count also shows that the run goes on past it.
  r = tool(dir, "to-ace bad.png solid.png --format dxt1");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad.png: not a PNG file\n"), std::string::npos);
  EXPECT_NE(r.out.find("Готово: 1, с ошибкой: 1\n"), std::string::npos);

  // An ACE that cannot be written is a failure of its own.
  fs::create_directories(dir / "taken.ace");
  fs::copy_file(dir / "solid.png", dir / "taken.png");
  r = tool(dir, "to-ace taken.png --format dxt1");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "taken.ace: не удалось записать\nГотово: 0, с ошибкой: 1\n");
}

TEST(AceToolCli, OpenModeHandsThePngToTheDesktop) {
  ace_test::TempDir dir;
  fs::create_directories(dir / "bin");
  // A stand-in for xdg-open that records what it was asked to open. The record is renamed into
  // place so that the test never reads it half written.
  ace_test::write_bytes(dir / "bin" / "xdg-open", [&] {
    const std::string s = "#!/bin/sh\nprintf '%s' \"$1\" > " + quote(dir / "opened.part") + " && mv " +
                          quote(dir / "opened.part") + " " + quote(dir / "opened.txt") + "\n";
    return Bytes(s.begin(), s.end());
  }());
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  make_png(dir / "t.png", "rose: -resize 8x8!");
  ASSERT_EQ(tool(dir, "to-ace t.png --format rgb").code, 0);
  // The capitals check that the extension is matched without regard to case.
  fs::rename(dir / "t.ace", dir / "T.ACE");
  // A bare file with no command is converted and opened, the form the main desktop entry uses.
  ToolRun r = tool(dir, "T.ACE");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "T.ACE -> T.png (8 x 8)\n");  // no summary in open mode
  // The opener runs detached; a loaded machine may take a while to start it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(dir / "opened.txt") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // printf adds no newline, so the record is exactly the argument, here the relative name.
  EXPECT_EQ(text_of(dir / "opened.txt"), "T.png");

  ace_test::write_bytes(dir / "broken.ace", Bytes{'S', 'I', 'M'});
  r = tool(dir, "broken.ace");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "broken.ace: Unrecognised ACE envelope.\n");
  EXPECT_EQ(r.err, "tarvelo-ace: Не удалось прочитать broken.ace\n");
  // to-png with the same file converts but does not open.
  fs::remove(dir / "opened.txt");
  r = tool(dir, "to-png T.ACE");
  EXPECT_EQ(r.out, "T.ACE -> T.png (8 x 8)\nГотово: 1\n");
  // An opener would run detached from the tool, so it is given 100 ms to leave its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir / "opened.txt"));
}

TEST(AceToolCli, UnwritablePngFallsBackToAPrivateFolder) {
  ace_test::TempDir dir;
  make_png(dir / "t.png", "rose: -resize 8x8!");
  ASSERT_EQ(tool(dir, "to-ace t.png --format rgb").code, 0);
  // A path below a regular file cannot be created by any user, so this also holds when the tests
  // run as root, which folder permissions would not ensure.
  ace_test::write_bytes(dir / "blocked", Bytes{1});  // an "output folder" that is a file
  // The tool puts the folder under TMPDIR, which the helper sets to tmp, and ends its name with
  // the effective user id.
  const fs::path folder = dir / "tmp" / ("Tarvelo ace-" + std::to_string(geteuid()));
  ToolRun r = tool(dir, "to-png t.ace --out blocked");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "t.ace -> " + (folder / "t.png").string() + " (8 x 8)\nГотово: 1\n");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask keeps the nine permission bits; 0700 means that only the owner may enter.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder of that name that others may write to is not used.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Set explicitly, as the umask would trim the mode given by create_directories.
  fs::permissions(folder, fs::perms::all);
  r = tool(dir, "to-png t.ace --out blocked");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "t.ace: не удалось записать PNG\nГотово: 0, с ошибкой: 1\n");
  EXPECT_FALSE(fs::exists(folder / "t.png"));
}

TEST(AceToolCli, RegisterAndUnregisterWithTheDesktop) {
  ace_test::TempDir dir;
  // A program path with a space and a quote, run from its own copy.
  const fs::path program = dir / "my \"tools\"" / "tarvelo-ace";
  fs::create_directories(program.parent_path());
  fs::copy_file(tarvelo::test_support::built(TARVELO_ACE_TOOL), program);
  const fs::path apps = dir / "data" / "applications";
  fs::create_directories(apps);
  const std::string before =
      "[Default Applications]\nimage/x-tarvelo-ace=viewer.desktop\ntext/plain=edit.desktop\n";
  ace_test::write_bytes(apps / "mimeapps.list", Bytes(before.begin(), before.end()));

  // The copy is run by its own path, since that path is what must appear in the Exec lines.
  ToolRun r = tool(dir, "--register --no-wait", "", "", program.string());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "Готово: .ace открывается tarvelo-ace, в меню PNG и папок есть пункты Tarvelo.\n"
            "Если Windows всё равно открывает .ace другой программой: \"Открыть с помощью\" -> tarvelo-ace, "
            "\"Всегда\".\n");
  // As text, each quote of the folder name carries two backslashes: one from quoting, doubled by
  // the key-file escape.
  const std::string q = "\"" + dir.path.string() + "/my \\\\\"tools\\\\\"/tarvelo-ace\"";
  const std::string main_entry = text_of(apps / "tarvelo-ace.desktop");
  EXPECT_NE(main_entry.find("Exec=" + q + " %f\n"), std::string::npos) << main_entry;
  EXPECT_NE(main_entry.find("Exec=" + q + " to-png %f\n"), std::string::npos);
  EXPECT_NE(main_entry.find("MimeType=image/x-tarvelo-ace;\n"), std::string::npos);
  EXPECT_NE(
      text_of(apps / "tarvelo-ace-png-toace.desktop").find("Exec=" + q + " to-ace %f\nMimeType=image/png;\n"),
      std::string::npos);
  EXPECT_NE(
      text_of(apps / "tarvelo-ace-folder-topng.desktop")
          .find("Name=Все ACE папки в PNG (Tarvelo)\nExec=" + q + " to-png %f\nMimeType=inode/directory;"),
      std::string::npos);
  EXPECT_NE(text_of(dir / "data" / "mime" / "packages" / "tarvelo-ace.xml").find("<glob pattern=\"*.ace\""),
            std::string::npos);
  std::string list = text_of(apps / "mimeapps.list");
  EXPECT_NE(list.find("image/x-tarvelo-ace=tarvelo-ace.desktop\ntext/plain=edit.desktop\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("[X-Tarvelo Previous]\nimage/x-tarvelo-ace=viewer.desktop\n"), std::string::npos)
      << list;

  // Registering again keeps the remembered former default; unregistering gives it back.
  ASSERT_EQ(tool(dir, "--register --no-wait", "", "", program.string()).code, 0);
  EXPECT_EQ(text_of(apps / "mimeapps.list"), list);
  r = tool(dir, "--unregister");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Связь .ace с tarvelo-ace и пункты меню убраны.\n");
  EXPECT_FALSE(fs::exists(apps / "tarvelo-ace.desktop"));
  EXPECT_FALSE(fs::exists(apps / "tarvelo-ace-folder-toace.desktop"));
  EXPECT_FALSE(fs::exists(dir / "data" / "mime" / "packages" / "tarvelo-ace.xml"));
  // Byte for byte the same: both added groups and the blank lines before them are gone.
  EXPECT_EQ(text_of(apps / "mimeapps.list"), before);

  // Another program took .ace after us: its default stays, our traces go.
  ASSERT_EQ(tool(dir, "--register").code, 0);
  list = text_of(apps / "mimeapps.list");
  // The tail with text/plain ties the match to the default; the same key under Added Associations
  // ends in a semicolon.
  const std::string ours = "image/x-tarvelo-ace=tarvelo-ace.desktop\ntext/plain";
  ASSERT_NE(list.find(ours), std::string::npos);
  list.replace(list.find(ours), ours.size(), "image/x-tarvelo-ace=paint.desktop\ntext/plain");
  ace_test::write_bytes(apps / "mimeapps.list", Bytes(list.begin(), list.end()));
  ASSERT_EQ(tool(dir, "--unregister").code, 0);
  // The remembered viewer.desktop is dropped and not restored, as the default was no longer ours.
  EXPECT_EQ(text_of(apps / "mimeapps.list"),
            "[Default Applications]\nimage/x-tarvelo-ace=paint.desktop\ntext/plain=edit.desktop\n");

  // Without a former default, unregistering removes the default again.
  fs::remove(apps / "mimeapps.list");
  ASSERT_EQ(tool(dir, "--register").code, 0);
  ASSERT_EQ(tool(dir, "--unregister").code, 0);
  // An empty Default Applications header may stay, so the test looks only for our name.
  list = text_of(apps / "mimeapps.list");
  EXPECT_EQ(list.find("tarvelo"), std::string::npos) << list;

  // A path that would break the entry's lines is refused.
  const fs::path odd = dir / "line\nbreak" / "tarvelo-ace";
  fs::create_directories(odd.parent_path());
  fs::copy_file(tarvelo::test_support::built(TARVELO_ACE_TOOL), odd);
  // The line break in the folder name is a control character, so registration stops before it
  // writes anything.
  r = tool(dir, "--register", "", "", odd.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Не все ключи реестра удалось записать.\n");
}

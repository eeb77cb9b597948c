#pragma once
// Every outside program a test may start, and every Python module beyond the standard library
// that a test script imports. scripts/check-deps reads both lists (one quoted name a line between
// the begin and end lines) and fails when what brings a name is not installed by
// scripts/bootstrap; the shell helpers refuse a command that starts a program not listed here.

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tarvelo::test_support {

// programs: begin
inline constexpr std::string_view kTestPrograms[] = {
    "bash",        //
    "compare",     // ImageMagick
    "convert",     // ImageMagick
    "env",         //
    "flac",        // flac
    "iconv",       //
    "identify",    // ImageMagick
    "import",      // ImageMagick
    "lame",        // lame
    "localedef",   //
    "nm",          // binutils
    "openssl",     // openssl
    "oggenc",      // vorbis-tools
    "printf",      //
    "python3",     //
    "sox",         // sox
    "soxi",        // sox
    "tail",        //
    "tesseract",   // tesseract-ocr
    "unzip",       //
    "wine",        // wine
    "wineserver",  // wine
    "xdotool",     // xdotool
    "xxd",         //
    "zip",         //
    "zstd",        //
};
// programs: end

// python modules: begin
inline constexpr std::string_view kTestPythonModules[] = {
    "zstandard",  //
};
// python modules: end

// Builtins of /bin/sh that start no program.
inline constexpr std::string_view kShellBuiltins[] = {"cd",   "exec",  "exit", "export", "set",  "test",
                                                      "true", "false", ":",    "[",      "echo", "umask"};

inline bool is_listed_program(std::string_view name) {
  return std::find(std::begin(kTestPrograms), std::end(kTestPrograms), name) != std::end(kTestPrograms) ||
         std::find(std::begin(kShellBuiltins), std::end(kShellBuiltins), name) != std::end(kShellBuiltins);
}

}  // namespace tarvelo::test_support

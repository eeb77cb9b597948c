// tarvelo-dllhost32: starts the DLL host, the Wine program tarvelo-dllhost32.exe.so beside it, under
// Wine in the prefix of the user's cache folder (made on the first start), with the same arguments.
// It replaces itself with wine, so whoever started it watches the host itself.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <tarvelo/platform/executable_path.h>
#include <tarvelo/platform/wine_runtime.h>

namespace {

constexpr int CANNOT_START = 3;

int fail(const std::string& text) {
  std::fprintf(stderr, "tarvelo-dllhost32: %s\n", text.c_str());
  return CANNOT_START;
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = tarvelo::platform;
  const std::filesystem::path host = platform::executable_path().parent_path() / "tarvelo-dllhost32.exe.so";
  const std::filesystem::path wine = platform::wine_program();
  if (wine.empty()) return fail("locomotive DLLs: Wine is not installed (no wine program on the PATH)");
  const std::filesystem::path prefix = platform::wine_prefix_folder();
  std::string error;
  if (!platform::prepare_wine_prefix(
          prefix,
          [](const std::string& line) { std::fprintf(stderr, "tarvelo-dllhost32: %s\n", line.c_str()); },
          &error))
    return fail(error);
  const std::vector<std::string> env = platform::wine_environment(prefix);
  std::vector<std::string> args{wine.string(), host.string()};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> arg_pointers, env_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  for (const std::string& e : env) env_pointers.push_back(const_cast<char*>(e.c_str()));
  env_pointers.push_back(nullptr);
  std::fflush(stdout);
  ::execve(wine.c_str(), arg_pointers.data(), env_pointers.data());
  return fail("cannot start " + wine.string());
}

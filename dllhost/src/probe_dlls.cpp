/*
 * Tries out DLLs one by one and prints what the host makes of each. Folders among the arguments
 * are first replaced by the DLL files below them. Each file is then loaded, its layout and version
 * are checked, and its InitRTSLibrary is called, all with one session that lasts for the whole
 * run. The outcome goes into one of three counts, which make up the closing line and the exit
 * code.
 */
#include "tarvelo/dllhost/host/probe_dlls.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dll_calls.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/dll_version_check.h"
#include "tarvelo/dllhost/host/guarded_call.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/library_loader.h"
#include "tarvelo/dllhost/host/rts_dll_loader.h"

namespace fs = std::filesystem;

namespace tarvelo::dllhost {

namespace {

void print(std::u16string_view text) {
  const std::string bytes = wide_to_utf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  // An error gives a status that is no directory, so a path that cannot be examined stays in the
  // list as a file and its load is tried.
  return fs::is_directory(fs::status(p, ec));
}

// Every file below `folder` whose name ends in ".dll" in any case, depth first in the order the
// file system lists them; linked folders are not entered and the first error ends the walk.
void add_folder(const fs::path& folder, std::vector<std::u16string>& list) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code status_error;
    // A failed status is not a regular file either, so it skips this entry without ending the
    // walk. The status follows links, so a link to a DLL file is taken.
    if (!fs::is_regular_file(it->status(status_error))) continue;
    if (equal_ignoring_case(utf8_to_wide(it->path().extension().string()), u".dll"))
      list.push_back(utf8_to_wide(it->path().string()));
  }
}

}  // namespace

int probe_dlls(const std::vector<std::u16string>& arguments, std::u16string_view rts_folder) {
  // Must come before the first load, which reads this folder when it opens a library.
  set_dll_directory(rts_folder);
  std::vector<std::u16string> list;
  for (const std::u16string& argument : arguments) {
    const fs::path path(wide_to_utf8(argument));
    if (is_folder(path))
      add_folder(path, list);
    else
      list.push_back(argument);
  }

  // The callbacks a DLL makes from _InitRTSLibrary find a state, though the probe adds nothing to it.
  DllSession session;
  int accepted = 0, refused = 0, not_rts = 0;
  for (const std::u16string& path : list) {
    print(path + u"\n");
    DllRecord dll;
    std::u16string exports;
    if (!load_rts_dll(dll, path, &exports)) {
      print(u"  refused: " + dll.error_text + u"\n");
      // The two counts are told apart by the wording that load_rts_dll writes. Changing that text
      // there would turn these files into refused ones and change the exit code.
      if (dll.error_text.find(u"not an RTS DLL") != std::u16string::npos)
        ++not_rts;
      else
        ++refused;
      continue;
    }
    print(u"  exports: " + exports + u"\n");
    const auto& slot = dll.version_slots;
    print(u"  TS_VERSION " + decimal(slot[SLOT_VERSION]) + u", adapter compliance " +
          decimal(slot[SLOT_COMPLIANCE]) + u", stack " + decimal(slot[SLOT_STACK]) + u"\n");
    const std::u16string layout = check_dll_layout(dll);
    // A layout difference alone is no refusal: when the version check has no objection, the DLL is
    // used through the adapters printed below.
    const std::u16string refusal = check_dll_version(dll);
    if (layout.empty())
      print(u"  layout: matches the host\n");
    else if (refusal.empty())
      print(u"  layout: TS_VERSION " + decimal(slot[SLOT_VERSION]) + u", through the adapters (loco " +
            decimal(dll.loco_adapter) + u", cabin " + decimal(dll.cabin_adapter) + u", signals " +
            decimal(dll.signals_adapter) + u")\n");
    else
      print(u"  layout: refused: " + refusal + u"\n");
    // Unlike serve mode, the floating-point setting is left as it is.
    bool ok = false;
    // Called even after a version refusal, so the output shows both results. `ok` starts as false,
    // and a nonzero code means that the call crashed.
    const std::uint32_t code =
        named_dll_call(session, dll, u"InitRTSLibrary",
                       InitRtsLibraryCall{dll.init_rts_library, host_module_for(dll), &dll, &ok});
    if (code != 0)
      print(u"  InitRTSLibrary: crashed " + code_text(code) + u"\n");
    else
      print(ok ? u"  InitRTSLibrary: ok\n" : u"  InitRTSLibrary: returned false\n");
    // Accepted takes all three: no version refusal, no crash and a true result.
    if (refusal.empty() && code == 0 && ok)
      ++accepted;
    else
      ++refused;
  }
  print(u"\n" + decimal(static_cast<std::uint32_t>(list.size())) + u" DLL(s): " +
        decimal(static_cast<std::uint32_t>(accepted)) + u" accepted, " +
        decimal(static_cast<std::uint32_t>(refused)) + u" refused, " +
        decimal(static_cast<std::uint32_t>(not_rts)) + u" not RTS DLLs\n");
  std::fflush(stdout);
  // Files that are not RTS DLLs do not count as failures: 3 accepted, 0 refused and 2 not RTS DLLs
  // give 0.
  return refused != 0 ? 2 : 0;
}

}  // namespace tarvelo::dllhost

// Judging DLLs: the loader, the version and layout rules with their texts, _InitRTSLibrary and the
// floating-point setting it is called with, and what the host's state keeps of a refusal.

#include <gtest/gtest.h>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "kit.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/dll_version_check.h"
#include "tarvelo/dllhost/host/float_control.h"
#include "tarvelo/dllhost/host/rts_dll_loader.h"

namespace tarvelo::dllhost {
namespace {

using test::kit_dll;
using test::ScopedEnvironment;

DllRecord with_slots(std::uint32_t version, std::uint32_t compliance) {
  DllRecord dll;
  for (std::size_t i = 0; i < VERSION_SLOTS; ++i) dll.version_slots[i] = VERSION_SLOT_TABLE[i].host_value;
  dll.version_slots[SLOT_VERSION] = version;
  dll.version_slots[SLOT_COMPLIANCE] = compliance;
  return dll;
}

TEST(DllVersionCheck, VersionsAndLayoutsDecideTheAdaptersOrTheRefusal) {
  struct Case {
    std::uint32_t version, compliance;
    std::uint32_t slot, value;  // one slot changed (0: none)
    std::u16string refusal;
    std::uint32_t loco, cabin, signals;
  };
  const Case cases[] = {
      {101, 39, 0, 0, u"", 1, 1, 1},
      {102, 40, 0, 0, u"", 2, 1, 1},
      {103, 39, 0, 0, u"", 0, 1, 1},
      {104, 39, 5, 484, u"", 0, 0, 0},  // sizes of a compliant DLL are not compared
      {104, 38, 19, 99, u"", 0, 0, 0},  // nor the stack of any
      {105, 39, 0, 0, u"TS_VERSION 105 has no adapters", 0, 0, 0},
      {100, 39, 0, 0, u"TS_VERSION 100 is older than RTS accepts (101)", 0, 0, 0},
      {101, 38, 0, 0, u"layout differs and the DLL is not adapter-compliant: TS_VERSION 101 (host 104); ", 0,
       0, 0},
      {104, 38, 21, 12, u"layout differs and the DLL is not adapter-compliant: TRACKITEMITEM 12 (host 16); ",
       0, 0, 0},
  };
  for (const Case& c : cases) {
    DllRecord dll = with_slots(c.version, c.compliance);
    if (c.slot) dll.version_slots[c.slot] = c.value;
    dll.loco_adapter = dll.cabin_adapter = dll.signals_adapter = 9;
    EXPECT_EQ(check_dll_version(dll), c.refusal) << c.version << "/" << c.compliance;
    EXPECT_EQ(dll.loco_adapter, c.loco) << c.version;
    EXPECT_EQ(dll.cabin_adapter, c.cabin) << c.version;
    EXPECT_EQ(dll.signals_adapter, c.signals) << c.version;
  }
}

TEST(DllVersionCheck, LayoutTextListsEveryDifferenceInSlotOrder) {
  DllRecord dll = with_slots(102, 0);
  EXPECT_EQ(check_dll_layout(with_slots(104, 0)), u"");
  dll.version_slots[20] = 40;
  dll.version_slots[2] = 100;
  dll.version_slots[18] = 1;  // compliance and stack are never compared
  dll.version_slots[19] = 1;
  EXPECT_EQ(check_dll_layout(dll),
            u"TS_VERSION 102 (host 104); SWITCH 100 (host 104); TRACKITEM 40 (host 44); ");
}

TEST(DllLoading, KitDllsAreAcceptedWithTheirAdaptersOrRefusedWithTheirLine) {
  struct Case {
    std::string file;
    std::u16string error;  // empty: accepted
    std::uint32_t loco, cabin, signals;
  };
  const Case cases[] = {
      {"rts101.dll", u"", 1, 1, 1},
      {"rts102.dll", u"", 2, 1, 1},
      {"rts104.dll", u"", 0, 0, 0},
      {"rts104_loco.dll", u"", 0, 0, 0},
      {"rts101_38.dll", u"layout differs and the DLL is not adapter-compliant: TS_VERSION 101 (host 104); ",
       0, 0, 0},
      {"rts100.dll", u"TS_VERSION 100 is older than RTS accepts (101)", 0, 0, 0},
      {"rts105.dll", u"TS_VERSION 105 has no adapters", 0, 0, 0},
      {"no_exports.dll", u"no _InitRTSLibrary export: not an RTS DLL", 0, 0, 0},
      {"no_version.dll", u"no _DLLVersion export", 0, 0, 0},
      {"init_false.dll", u"InitRTSLibrary returned false (host functions missing?)", 0, 0, 0},
  };
  DllSession session;
  std::u16string lines;
  for (const Case& c : cases) {
    const std::u16string path = kit_dll(c.file);
    DllRecord* dll = session.get_or_load_dll(path);
    const DllRecord* record = session.find_dll(path);
    ASSERT_NE(record, nullptr) << c.file;
    EXPECT_EQ(record->path, path);
    EXPECT_EQ(record->error_text, c.error) << c.file;
    if (c.error.empty()) {
      ASSERT_EQ(dll, record) << c.file;
      EXPECT_TRUE(dll->init_ok);
      EXPECT_NE(dll->run, nullptr);
      EXPECT_EQ(dll->loco_adapter, c.loco) << c.file;
      EXPECT_EQ(dll->cabin_adapter, c.cabin) << c.file;
      EXPECT_EQ(dll->signals_adapter, c.signals) << c.file;
    } else {
      EXPECT_EQ(dll, nullptr) << c.file;
      EXPECT_TRUE(record->switched_off);
      lines += u"DLL " + path + u": " + c.error + u"\n";
    }
  }
  EXPECT_EQ(session.take_text(), lines);

  // Asked again, nothing is tried again and nothing more is said.
  EXPECT_EQ(session.get_or_load_dll(kit_dll("rts100.dll")), nullptr);
  EXPECT_NE(session.get_or_load_dll(kit_dll("rts101.dll")), nullptr);
  EXPECT_EQ(session.dlls().size(), std::size(cases));
  EXPECT_EQ(session.pending_text(), u"");
}

TEST(DllLoading, PathsDifferingInCaseShareOneRecord) {
  DllSession session;
  DllRecord* lower = session.get_or_load_dll(kit_dll("rts104.dll"));
  ASSERT_NE(lower, nullptr);
  std::u16string upper = kit_dll("rts104.dll");
  upper.replace(upper.size() - 10, 10, u"RTS104.DLL");
  EXPECT_EQ(session.get_or_load_dll(upper), lower);
  EXPECT_EQ(session.dlls().size(), 1u);
}

TEST(DllLoading, AFaultingVersionQueryRefusesTheDllWithItsSlotNumber) {
  ScopedEnvironment crash("TARVELO_FAKE_DLL_CRASH", "DLLVersion(5)");
  DllSession session;
  const std::u16string path = kit_dll("crash_read.dll");
  EXPECT_EQ(session.get_or_load_dll(path), nullptr);
  const DllRecord& dll = *session.dlls().at(0);
  EXPECT_EQ(dll.error_text, u"DLLVersion(5) crashed: 0xC0000005");
  EXPECT_EQ((std::vector<std::uint32_t>(dll.version_slots.begin(), dll.version_slots.begin() + 5)),
            (std::vector<std::uint32_t>{0, 104, 104, 108, 76}));
  for (std::size_t slot = 5; slot < VERSION_SLOTS; ++slot) EXPECT_EQ(dll.version_slots[slot], 0u) << slot;
  // The refusal is the only line: a version query's fault is no crash report.
  EXPECT_EQ(session.pending_text(), u"DLL " + path + u": DLLVersion(5) crashed: 0xC0000005\n");
}

TEST(DllLoading, AFaultInInitRtsLibraryIsReportedAsACrash) {
  ScopedEnvironment crash("TARVELO_FAKE_DLL_CRASH", "InitRTSLibrary");
  DllSession session;
  const std::u16string path = kit_dll("crash_write.dll");
  EXPECT_EQ(session.get_or_load_dll(path), nullptr);
  EXPECT_TRUE(session.dlls().at(0)->switched_off);
  EXPECT_EQ(session.dlls().at(0)->error_text, u"");
  const std::string text = wide_to_utf8(session.pending_text());
  EXPECT_EQ(
      text.rfind(wide_to_utf8(u"DLL " + path) + ": InitRTSLibrary crashed (0xC0000005 at crash_write.dll+0x",
                 0),
      0u)
      << text;
  EXPECT_NE(text.find(", writing 0x00000000); the DLL is switched off\n"), std::string::npos) << text;
}

TEST(DllLoading, InitRtsLibraryRunsWithEveryExceptionMaskedAt64BitPrecision) {
  test_support::TempDir folder("tarvelo-dllhost-fpu");
  ScopedEnvironment log("TARVELO_FAKE_DLL_LOG", (folder / "calls").string());
  const FloatControl before = read_float_control();
  // 24-bit precision and the denormal exception unmasked, on both units.
  write_float_control(FloatControl{0x007D, 0x1E80});
  DllSession session;
  DllRecord dll;
  ASSERT_TRUE(load_rts_dll(dll, kit_dll("rts104.dll")));
  const bool ok = init_rts_library(session, dll);
  const FloatControl after = read_float_control();
  write_float_control(before);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(dll.init_ok);
  EXPECT_EQ(after.x87, 0x037F);
  EXPECT_EQ(after.mxcsr, 0x1F80u);
  EXPECT_NE(test_support::read_file(folder / "calls")
                .find("rts104.dll InitRTSLibrary module set record set fpu 0x037F mxcsr 0x00001F80"),
            std::string::npos);
}

TEST(DllLoading, ExportNamesListTheOptionalEntryPointsFound) {
  DllRecord dll;
  std::u16string names;
  ASSERT_TRUE(load_rts_dll(dll, kit_dll("rts104.dll"), &names));
  EXPECT_EQ(names, u"Init Run ChangeLoco LostMaster CanWorkWith CanSwitch Switched ALSN SpeedLimit");
  DllRecord helper;
  std::u16string none;
  EXPECT_FALSE(load_rts_dll(helper, kit_dll("helper/rts_helper.dll"), &none));
  EXPECT_EQ(none, u"");
  EXPECT_EQ(helper.error_text, u"no _InitRTSLibrary export: not an RTS DLL");
}

}  // namespace
}  // namespace tarvelo::dllhost

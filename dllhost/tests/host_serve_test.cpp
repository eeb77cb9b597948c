// tarvelo-dllhost32 in serve mode against a client of the tests' own: the objects it accepts, the
// header fields it reads and writes, the statuses of malformed and unknown requests, the host text
// that a reply cannot carry arriving with the next one, and its ends.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstring>
#include <filesystem>
#include <string>

#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>
#include "tarvelo/test_support/paths.h"

#include "raw_host.h"

namespace tarvelo::dllhost {
namespace {

using test::Answer;
using test::Bytes;
using test::RawHost;

// Plays the client's part against a running host: RawHost makes the shared view and the two
// events, starts the program and trades one request for one answer at a time. An answer has a
// status, reply bytes and text, and text that does not fit waits in the host for later answers, so
// the order of the exchanges matters. The fixtures give every test a fresh host and end it by a
// shutdown request, while the tests at the end start hosts with arguments or objects of their own
// to check how they end.
const std::string kHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const std::string kKit = test_support::built(TARVELO_DLLHOST_KIT);

// The known codes run from 1 to 7, so the tests use 0 and 9 as unknown ones.
constexpr std::uint32_t kHello = 1, kLoad = 2, kEnter = 3, kFrame = 4, kCanSwitch = 5, kShutdown = 6,
                        kSwitch = 7;

// Copies byte by byte, which is right for ASCII only; the kit's paths must therefore be ASCII.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
// Gives exactly one character per UTF-16 unit, with '?' for those outside ASCII, so pieces of text
// narrowed one by one join up just as the whole would.
std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Starts the host with the environment variables set for it alone.
void start_with(RawHost& host, const std::vector<std::pair<std::string, std::string>>& environment) {
  // The variables are set in the test process because the host inherits its environment when it
  // starts. They are removed right after the start, so the next host does not get them. A failed
  // ASSERT in between leaves this function, and when SetUp called it, the test body does not run.
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  ASSERT_TRUE(host.make_objects());
  ASSERT_TRUE(host.start(kHost));
  for (const auto& [name, value] : environment) ::unsetenv(name.c_str());
}

// The empty Outputs reply: no unit outputs, two zero values, no brake states, two zero bytes, -1.
std::vector<std::uint8_t> empty_outputs(std::int32_t tape_unit = -1) {
  // Comes to 4 * 4 + 1 + 1 + 4 = 22 bytes. The last number is a parameter because a frame's answer
  // returns the one sent with the request.
  return Bytes().u32(0).u32(0).u32(0).u32(0).u8(0).u8(0).i32(tape_unit).data;
}

class ServingHost : public ::testing::Test {
 protected:
  void SetUp() override { start_with(host, {}); }
  void TearDown() override {
    // A wait of 0 ms only asks whether the host has already ended, as it has after the shutdown
    // test. Otherwise each test closes with one more check: the host must still answer and then
    // end with code 0, whatever the test sent it.
    if (host.exit_code(0)) return;
    EXPECT_TRUE(host.exchange(kShutdown, {}).answered);
    EXPECT_EQ(host.exit_code(5000), 0);
  }
  // Encodes into a buffer of the largest size, cuts it to what was written, and decodes the reply.
  // An overflowing reader means that the reply is shorter than its own counts claim. Pass `answer`
  // to get the status and text as well.
  std::vector<LoadedDll> load(const LoadRequest& request, Answer* answer = nullptr) {
    std::vector<std::uint8_t> bytes(MAX_PAYLOAD);
    Writer w(bytes.data());
    write_load_request(w, request);
    bytes.resize(w.length());
    Answer a = host.exchange(kLoad, bytes);
    std::vector<LoadedDll> loaded;
    Reader r(a.reply.data(), static_cast<std::uint32_t>(a.reply.size()));
    read_load_reply(r, loaded);
    EXPECT_FALSE(r.overflow());
    // The reader points into a.reply, so the answer may be moved out only after decoding.
    if (answer) *answer = std::move(a);
    return loaded;
  }
  RawHost host;
};

TEST_F(ServingHost, HelloAnswersTheSizesAndItsProcessAndWritesOnlyItsOwnFields) {
  // Four bytes are sent but the length field claims 0xFFFFFFFF. Hello must answer all the same,
  // and the header check below looks for that very number.
  const Answer a = host.exchange(kHello, Bytes().u32(77).data, 0xFFFFFFFF);
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  // The last number must be the process that the client itself started, as the client sees its id.
  EXPECT_EQ(a.reply,
            Bytes().u32(10).u32(96).u32(92).u32(20).u32(28).u32(32).u32(12).u32(host.process->pid()).data);
  EXPECT_EQ(a.text, u"");
  // Read straight from the view after the answer. Request, length and sequence must still be what
  // the client wrote: the host may limit the length for its own use but must not write the limited
  // value back.
  const ViewHeader& h = *view_header(host.view->data());
  EXPECT_EQ(std::memcmp(h.magic, "TDLH", 4), 0);
  EXPECT_EQ(h.version, 10u);
  EXPECT_EQ(h.request, kHello);
  EXPECT_EQ(h.request_length, 0xFFFFFFFFu);
  EXPECT_EQ(h.sequence, host.sequence);
}

TEST_F(ServingHost, MalformedAndUnknownRequestsAreAnsweredAndServingGoesOn) {
  struct Case {
    const char* what;
    std::uint32_t code;
    std::vector<std::uint8_t> payload;
    std::int32_t status;
    std::vector<std::uint8_t> reply;
  };
  // A refused switch still gets a reply of fixed size, all zeros.
  std::vector<std::uint8_t> switch_reply(21, 0);
  // Status -2 with no reply means an unknown code. Status -1 means a known code whose payload is
  // malformed or cannot be carried out, and its reply keeps the usual shape with empty values. The
  // enter case really carries its 2001 * 96 = 192096 bytes of cars, so it is the count that is
  // refused; the load case claims 100 units of text and holds 3.
  const Case cases[] = {
      {"code 0", 0, {}, -2, {}},
      {"code 9", 9, Bytes().u32(1).data, -2, {}},
      {"can-switch of 11 bytes", kCanSwitch, Bytes().zeros(11).data, -1, {0}},
      {"switch of 15 bytes", kSwitch, Bytes().zeros(15).data, -1, switch_reply},
      {"enter with 2001 cars", kEnter, Bytes().u32(0).u8(1).u32(2001).zeros(2001 * 96).i32(0).data, -1,
       empty_outputs()},
      {"load with a cut string", kLoad, Bytes().u32(100).raw(u"abc", 6).data, -1, Bytes().u32(0).data},
      {"can-switch of a unit that does not exist", kCanSwitch, Bytes().u32(0).u32(0).i32(1).data, -1, {0}},
      {"frame of an empty consist", kFrame,
       [] {
         // Builds 106 bytes, all zero except the final number 3, which must come back as the last
         // number of the reply.
         Bytes b;
         b.zeros(8 + 4 + 4 + 1 + 1).u32(0).zeros(36);
         for (int i = 0; i < 4; ++i) b.u32(0);
         return b.zeros(8).u32(0).u32(0).u32(0).u32(0).zeros(4).i32(3).data;
       }(),
       0, empty_outputs(3)},
  };
  // One host takes all the cases in turn, so each answer also shows that the bad request before it
  // did no lasting harm.
  for (const Case& c : cases) {
    const Answer a = host.exchange(c.code, c.payload);
    ASSERT_TRUE(a.answered) << c.what;
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.reply, c.reply) << c.what;
  }
  // Well formed but impossible: the flag byte after the car number says that car 4 is no
  // locomotive. The text is compared whole, so it also shows that the cases above left no lines
  // waiting.
  const Answer wagon = host.exchange(kEnter, Bytes().u32(4).u8(0).u32(0).i32(-1).data);
  EXPECT_EQ(wagon.status, -1);
  EXPECT_EQ(wagon.text, u"enter: car 4 is not a locomotive\n");
  EXPECT_EQ(host.exchange(kHello, {}).status, 0);
}

TEST_F(ServingHost, ALengthAboveThePayloadAreaCountsAsTheWholeArea) {
  // A folder name that fills the area to its last byte but one, an empty unit list and group list.
  const std::uint32_t units = (MAX_PAYLOAD - 1 - 4 - 1 - 4 - 4) / 2;
  Bytes fits;
  // The total is 4 + 2 * units + 1 + 4 + 4 bytes. A unit of text takes two bytes, so one more of
  // them goes from MAX_PAYLOAD - 1 to MAX_PAYLOAD + 1 and never fills the area exactly.
  fits.u32(units).zeros(std::size_t(units) * 2).u8(1).u32(0).u32(0);
  ASSERT_EQ(fits.data.size(), MAX_PAYLOAD - 1);
  EXPECT_EQ(host.exchange(kLoad, fits.data, 0xFFFFFFFF).status, 0);
  Bytes too_long;
  too_long.u32(units + 1).zeros(std::size_t(units + 1) * 2).u8(1).u32(0).u32(0);
  // The last byte lies just outside the area. If the host believed the claimed length it would
  // read on and accept the request; with the length cut to the area, the list count is incomplete
  // and the answer is -1.
  EXPECT_EQ(host.exchange(kLoad, too_long.data, 0xFFFFFFFF).status, -1);
}

TEST_F(ServingHost, AWrongHeaderKeepsThePendingTextForTheNextAnswer) {
  // Lines for twenty missing DLLs: far more than one reply carries.
  LoadRequest request;
  std::u16string expected;
  for (int i = 0; i < 20; ++i) {
    UnitSettings unit;
    unit.dll_path = u"/nonexistent/folder/for/the/dll/host/test/missing" +
                    std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".dll";
    expected += u"DLL " + unit.dll_path + u": LoadLibrary: " + unit.dll_path + u": no such file\n";
    request.units.push_back(unit);
  }
  Answer first;
  const auto loaded = load(request, &first);
  ASSERT_EQ(loaded.size(), 20u);
  EXPECT_EQ(loaded[19].status, -1);
  ASSERT_EQ(first.text.size(), 1023u);

  // Sent with version 9 while the host speaks 10. The answer has a fixed text of its own, and none
  // of the waiting lines may be used up by it.
  const Answer mismatch = host.exchange(kHello, {}, std::nullopt, 9);
  EXPECT_EQ(mismatch.status, -100);
  EXPECT_EQ(mismatch.text, u"protocol mismatch");
  EXPECT_TRUE(mismatch.reply.empty());

  std::u16string received = first.text;
  for (int reply = 0; reply < 5 && received.size() < expected.size(); ++reply) {
    // An unknown code serves to fetch the rest, which shows that a refused request carries waiting
    // text too. The loop stops after five answers, so a host that lost text fails the comparison
    // below instead of hanging the test.
    const Answer next = host.exchange(9, {});
    EXPECT_EQ(next.status, -2);
    received += next.text;
  }
  EXPECT_EQ(received, expected);
}

class LoadingHost : public ServingHost {
 protected:
  // Replaces the base's SetUp instead of calling it, since that would start the host without these
  // variables. The crash variable affects only the kit's faulting DLLs; rts104.dll initialises
  // normally with it set. The folder member exists before SetUp and outlives TearDown, so the
  // log's folder is there for the host's whole life.
  void SetUp() override {
    start_with(host, {{"TARVELO_FAKE_DLL_CRASH", "InitRTSLibrary"}, {"TARVELO_FAKE_DLL_LOG", log_file()}});
  }
  std::string log_file() const { return (folder / "calls").string(); }
  test_support::TempDir folder{"tarvelo-dllhost-load"};
};

// The kit's folder: the stand-ins, or the Windows DLLs.
class LoadingKit : public LoadingHost, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadingKit, LoadAnswersEachNameOnceWithItsVersionSlotsAndKeepsRefusals) {
  LoadRequest request;
  // Five units give four answers: the third repeats the first spelling exactly and is merged with
  // it, while RTS104.DLL gets an answer of its own. The order is rts104.dll, RTS104.DLL,
  // rts100.dll, crash_read.dll, which the indices below rely on.
  for (const std::string name : {"rts104.dll", "RTS104.DLL", "rts104.dll", "rts100.dll", "crash_read.dll"}) {
    UnitSettings unit;
    unit.dll_path = wide(kKit + GetParam() + "/" + name);
    request.units.push_back(unit);
  }
  AuxLibrary aux;
  aux.name = u"brakes";
  // The auxiliary library names the same file as unit 3, so it must not add a fifth answer.
  aux.module_path = request.units[3].dll_path;
  request.units[1].aux_libraries.push_back(aux);
  Answer answer;
  const auto loaded = load(request, &answer);
  EXPECT_EQ(answer.status, 0);
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0].status, 0);
  EXPECT_EQ(loaded[1].status, 0);
  EXPECT_EQ(loaded[1].info, loaded[0].info);
  EXPECT_EQ(loaded[0].info.slots[1], 104u);
  EXPECT_EQ(loaded[0].info.slots[12], 340u);
  EXPECT_EQ(loaded[2].status, -1);
  // A refused DLL still reports the version it gave, so the client can tell what was refused.
  EXPECT_EQ(loaded[2].info.slots[1], 100u);
  EXPECT_EQ(loaded[3].status, -1);
  const std::string text = narrow(answer.text);
  EXPECT_NE(text.find(": TS_VERSION 100 is older than RTS accepts (101)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/crash_read.dll: InitRTSLibrary crashed (0xC0000005 at crash_read.dll+0x"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(", reading 0x00000000); the DLL is switched off\n"), std::string::npos) << text;

  // The host serves on; what was refused stays refused, without a new line.
  EXPECT_EQ(host.exchange(kHello, {}).status, 0);
  Answer again;
  // The same request again: the statuses must repeat, but the lines about the refused DLLs must
  // not.
  const auto reloaded = load(request, &again);
  ASSERT_EQ(reloaded.size(), 4u);
  EXPECT_EQ(reloaded[0].status, 0);
  EXPECT_EQ(reloaded[2].status, -1);
  EXPECT_EQ(reloaded[3].status, -1);
  EXPECT_EQ(again.text, u"");
  // Loaded and initialised once, for both spellings.
  const std::string calls = test_support::read_file(log_file());
  // The first and the last place being equal means a single call. Both searches would also agree
  // if nothing were found, which is why the check after this one is needed.
  EXPECT_EQ(calls.find("rts104.dll InitRTSLibrary module set record set"),
            calls.rfind("rts104.dll InitRTSLibrary"))
      << calls;
  EXPECT_NE(calls.find("rts104.dll InitRTSLibrary"), std::string::npos) << calls;
}

// The naming function makes the two runs end in Linux and Windows instead of 0 and 1. It goes by
// position, so a new order of the values needs a change there as well.
INSTANTIATE_TEST_SUITE_P(Kinds, LoadingKit, ::testing::Values("", "/pe"),
                         [](const auto& test) { return test.index == 0 ? "Linux" : "Windows"; });

// Real 32-bit Windows DLLs, built by mingw: each fault in _InitRTSLibrary gives its line with the
// DLL's file and offset, files that are no 32-bit DLL are refused with the reason, and the good
// DLLs (one with decorated standard-convention exports) load beside them all.
TEST_F(LoadingHost, WindowsDllsLoadAndEachFaultOrBadFileHasItsLine) {
  const std::string pe = kKit + "/pe/";
  struct Case {
    std::string file;
    std::int32_t status;
    std::string line;  // a part of its line; empty when loaded
  };
  // crash_stack.dll and helper_user.dll stand twice to check two parts of the text for one DLL;
  // the repeated paths add no answers, so sixteen cases give fourteen. The line of crash_raise.dll
  // names kernelbase.dll, because an exception raised through the system has its address there and
  // not in the DLL that asked for it.
  const std::vector<Case> cases = {
      {"rts104.dll", 0, ""},
      {"stdcall.dll", 0, ""},
      {"crash_write.dll", -1, "/crash_write.dll: InitRTSLibrary crashed (0xC0000005 at crash_write.dll+0x"},
      {"crash_divide.dll", -1,
       "/crash_divide.dll: InitRTSLibrary crashed (0xC0000094 at crash_divide.dll+0x"},
      {"crash_x87.dll", -1, "/crash_x87.dll: InitRTSLibrary crashed (0xC000008E at crash_x87.dll+0x"},
      {"crash_raise.dll", -1, "/crash_raise.dll: InitRTSLibrary crashed (0xE0544C56 at kernelbase.dll+0x"},
      {"crash_stack.dll", -1, "/crash_stack.dll: InitRTSLibrary crashed (0xC00000FD at crash_stack.dll+0x"},
      {"crash_stack.dll", -1, "/crash_stack.dll: it overflowed the stack; it stays switched off"},
      {"bad/pe64.dll", -1, "/pe64.dll: LoadLibrary: not a 32-bit Windows DLL: a 64-bit image\n"},
      {"bad/elf64.dll", -1, "/elf64.dll: LoadLibrary: not a 32-bit Windows DLL: an ELF file of another kind"},
      {"bad/text.dll", -1,
       "/text.dll: LoadLibrary: not a 32-bit Windows DLL: no program image (no MZ header)\n"},
      {"bad/truncated.dll", -1,
       "/truncated.dll: LoadLibrary: not a 32-bit Windows DLL: the image is cut short\n"},
      {"misaligned.dll", 0, ""},
      // Its helper lies in a folder of its own, where the loader does not look.
      {"helper_user.dll", -1, "/helper_user.dll: LoadLibrary: error 126: "},
      {"helper_user.dll", -1, " (missing: rts_helper.dll)\n"},
      {"dllmain_false.dll", -1, "/dllmain_false.dll: LoadLibrary: error 1114: "},
  };
  LoadRequest request;
  for (const Case& c : cases) {
    UnitSettings unit;
    unit.dll_path = wide(pe + c.file);
    request.units.push_back(unit);
  }
  Answer answer;
  const auto loaded = load(request, &answer);
  EXPECT_EQ(answer.status, 0);
  // A reply carries the first 1023 units of the text; the rest comes with the next ones.
  std::string text = narrow(answer.text);
  // Hello adds no text of its own, so it only fetches what is waiting. With the first answer this
  // makes room for 5 * 1023 = 5115 units, and a line cut between two answers is whole again once
  // they are joined.
  for (int i = 0; i < 4; ++i) text += narrow(host.exchange(kHello, {}).text);
  for (const Case& c : cases) {
    // Looked up by name, since repeated paths are answered once and the answers' indices do not
    // match those of the cases.
    const auto entry = std::find_if(loaded.begin(), loaded.end(),
                                    [&](const LoadedDll& d) { return narrow(d.name) == pe + c.file; });
    // Must stop the test, because the entry is dereferenced next.
    ASSERT_NE(entry, loaded.end()) << c.file;
    EXPECT_EQ(entry->status, c.status) << c.file;
    if (!c.line.empty()) {
      EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\n" << text;
    }
  }
  EXPECT_NE(text.find(", writing 0x00000000); the DLL is switched off\n"), std::string::npos) << text;
  EXPECT_EQ(host.exchange(kHello, {}).status, 0);
  const std::string calls = test_support::read_file(log_file());
  EXPECT_NE(calls.find("stdcall.dll InitRTSLibrary module set record set"), std::string::npos) << calls;
}

TEST_F(ServingHost, ShutdownIsAnsweredAndEndsTheHost) {
  // The answer has to arrive before the process ends. TearDown then finds the host gone and sends
  // no second shutdown.
  const Answer a = host.exchange(kShutdown, {});
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(a.reply.empty());
  EXPECT_EQ(host.exit_code(5000), 0);
}

// A process that waits to be killed, to stand for the parent.
pid_t start_parent() {
  // The child only pauses and leaves by _exit(), so it never runs the rest of the tests or the
  // exit handlers copied from this process.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// Waiting for the child is part of ending it: a killed process that nobody has waited for stays as
// a zombie, and its process id still exists.
void end_parent(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(HostParent, TheLastParentOptionIsWatchedAndItsEndEndsTheHost) {
  const pid_t parent = start_parent();
  // "12abc" reads as 12 and the later option wins; the --rts pair goes first.
  RawHost host;
  ASSERT_TRUE(host.make_objects());
  ASSERT_TRUE(host.start(kHost, {"--serve", host.name, "--parent", "12abc", "--rts", "/nowhere", "--parent",
                                 std::to_string(parent) + "xyz"}));
  // Shows that the host is up and serving before the parent goes; the short wait after it shows
  // that it stays while the parent lives.
  EXPECT_EQ(host.exchange(kHello, {}).status, 0);
  EXPECT_FALSE(host.exit_code(100));
  end_parent(parent);
  // No shutdown was sent, so code 0 can only come from the parent's end.
  EXPECT_EQ(host.exit_code(5000), 0);
}

TEST(HostParent, WithoutAParentTheHostEndsOnlyOnShutdown) {
  // No option, an option without a value, 0 and -1 must all mean that there is no parent to watch,
  // and not that the parent has already ended.
  for (const std::vector<std::string>& tail :
       {std::vector<std::string>{}, {"--parent"}, {"--parent", "0"}, {"--parent", "-1"}}) {
    RawHost host;
    ASSERT_TRUE(host.make_objects());
    std::vector<std::string> args{"--serve", host.name};
    args.insert(args.end(), tail.begin(), tail.end());
    ASSERT_TRUE(host.start(kHost, args));
    EXPECT_EQ(host.exchange(kHello, {}).status, 0);
    // A host that took one of these values for a dead parent would be given away by ending within
    // this wait or by failing the shutdown exchange after it.
    EXPECT_FALSE(host.exit_code(50));
    EXPECT_EQ(host.exchange(kShutdown, {}).status, 0);
    EXPECT_EQ(host.exit_code(5000), 0);
  }
}

TEST(HostObjects, AHostWithoutItsOwnObjectsEndsWithCode3AndSaysNothing) {
  test_support::TempDir folder("tarvelo-dllhost-objects");
  // The flags say which of the client's objects exist when the host starts. `reply_file` puts a
  // plain file where the reply FIFO belongs, so that the name is there but its kind is wrong.
  struct Case {
    const char* what;
    bool view;
    std::size_t view_size;
    bool request;
    bool reply_fifo;
    bool reply_file;
  };
  // Each of the first four cases lacks a usable reply event. The last has both events, so only the
  // size of its view, 4096 bytes, can be the reason to end.
  const Case cases[] = {
      {"no objects", false, 0, false, false, false},
      {"a view without its events", true, VIEW_SIZE, false, false, false},
      {"a view and a request event without the reply event", true, VIEW_SIZE, true, false, false},
      {"a reply event that is a plain file", true, VIEW_SIZE, true, false, true},
      {"a view smaller than the protocol's", true, 4096, true, true, false},
  };
  for (const Case& c : cases) {
    RawHost host;
    if (c.view) {
      ASSERT_TRUE(host.make_view(c.view_size)) << c.what;
    }
    if (c.request) host.request = platform::FifoEvent::create(request_fifo(host.key), nullptr);
    if (c.reply_fifo) host.reply = platform::FifoEvent::create(reply_fifo(host.key), nullptr);
    if (c.reply_file) test_support::write_file(reply_fifo(host.key), "x");
    const std::filesystem::path out = folder / "out";
    // The parent is this test process, which is alive, so code 3 cannot come from the watch on the
    // parent. Both output streams go to one file, which the shell empties before every round.
    EXPECT_EQ(test_support::run(test_support::quote(kHost) + " --serve " + test_support::quote(host.name) +
                                " --parent " + std::to_string(::getpid()) + " >" + test_support::quote(out) +
                                " 2>&1"),
              3)
        << c.what;
    EXPECT_EQ(test_support::read_file(out), "") << c.what;
  }
}

}  // namespace
}  // namespace tarvelo::dllhost

// The codec's rules for short data, caps and overflow, on hand-made bytes.

#include <gtest/gtest.h>
#include <tarvelo/dllhost/codec.h>
#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/request_codec.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::dllhost {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(auto&& write) {
  Bytes buffer(MAX_PAYLOAD);
  Writer w(buffer.data());
  write(w);
  EXPECT_FALSE(w.overflow());
  buffer.resize(w.length());
  return buffer;
}

TEST(DllHostCodec, HelloReplyAndEmptyOutputsAreTheseBytes) {
  EXPECT_EQ(encoded([](Writer& w) { write_hello_reply(w, 0x01020304); }),
            (Bytes{0x0A, 0, 0, 0, 0x60, 0, 0, 0, 0x5C, 0, 0, 0, 0x14, 0,    0,    0,
                   0x1C, 0, 0, 0, 0x20, 0, 0, 0, 0x0C, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(encoded([](Writer& w) { write_outputs(w, {}, ConsistValues{}); }),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(DllHostCodec, AUnitsFirstByteSaysReadyOrSwitchedOffBothWays) {
  struct Case {
    std::uint8_t byte;
    bool ready, off;
  };
  // 3 is no state of its own: a reader takes it as a set flag.
  for (const Case c :
       {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, false}}) {
    Bytes bytes = encoded([](Writer& w) { write_unit_output(w, UnitOutput{}); });
    bytes[0] = c.byte;
    Reader r(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    UnitOutput u;
    u.dll_ready = !c.ready;
    u.dll_off = !c.off;
    read_unit_output(r, u);
    EXPECT_FALSE(r.overflow());
    EXPECT_EQ(u.dll_ready, c.ready) << int(c.byte);
    EXPECT_EQ(u.dll_off, c.off) << int(c.byte);
  }
  // Switched off wins over ready.
  for (const Case c :
       {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{2, true, true}}) {
    UnitOutput u;
    u.dll_ready = c.ready;
    u.dll_off = c.off;
    EXPECT_EQ(encoded([&](Writer& w) { write_unit_output(w, u); }).at(0), c.byte) << c.ready << c.off;
  }
}

TEST(DllHostCodec, WideStringNeedsAllItsUnits) {
  struct Case {
    std::size_t bytes_after_count;
    bool reads;
  };
  for (const Case c : {Case{9, false}, Case{10, true}}) {
    Bytes data = {5, 0, 0, 0};
    for (std::size_t i = 0; i < c.bytes_after_count; ++i) data.push_back(i % 2 ? 0 : 'a');
    Reader r(data.data(), static_cast<std::uint32_t>(data.size()));
    const std::u16string text = r.wstr();
    EXPECT_EQ(r.overflow(), !c.reads) << c.bytes_after_count;
    EXPECT_EQ(text, c.reads ? u"aaaaa" : u"");
    EXPECT_EQ(r.remaining(), 0u);  // read whole, or moved to the end
  }
}

TEST(DllHostCodec, CountAtTheCapReadsAndOneAboveFailsLeavingTheList) {
  // Three u32 items and one more, all present.
  const Bytes three = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  const Bytes four = {4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  {
    Reader r(three.data(), static_cast<std::uint32_t>(three.size()));
    std::vector<std::uint32_t> list = {9};
    r.rawlist(list, 3);
    EXPECT_FALSE(r.overflow());
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 3}));
  }
  {
    Reader r(four.data(), static_cast<std::uint32_t>(four.size()));
    std::vector<std::uint32_t> raw = {9};
    r.rawlist(raw, 3);
    EXPECT_TRUE(r.overflow());
    EXPECT_EQ(raw, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(r.remaining(), 0u);
  }
  {
    Reader r(four.data(), static_cast<std::uint32_t>(four.size()));
    std::vector<std::uint32_t> items = {9};
    r.list(items, 3, [](Reader& item, std::uint32_t& v) { v = item.u32(); });
    EXPECT_TRUE(r.overflow());
    EXPECT_EQ(items, (std::vector<std::uint32_t>{9}));
  }
}

TEST(DllHostCodec, ShortDataIsZeroFilledFlaggedAndStopsEverything) {
  // A rawlist of three whose third item is cut: all three come back zero.
  const Bytes cut = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
  Reader r(cut.data(), static_cast<std::uint32_t>(cut.size()));
  std::vector<std::uint32_t> list;
  r.rawlist(list, 10);
  EXPECT_TRUE(r.overflow());
  EXPECT_EQ(list, (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(r.u8(), 0);  // nothing is left to read, though two bytes were
  // A scalar that does not fit, then a list of strings cut in its second item.
  const Bytes strings = {3, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 2, 0, 0, 0, 'c', 0};
  Reader s(strings.data(), static_cast<std::uint32_t>(strings.size()));
  std::vector<std::u16string> texts;
  s.wstr_list(texts, 10);
  EXPECT_TRUE(s.overflow());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"ab", u"", u""}));
  Reader t(strings.data(), 3);
  EXPECT_EQ(t.u32(), 0u);
  EXPECT_TRUE(t.overflow());
}

TEST(DllHostCodec, LengthIsClampedToThePayloadArea) {
  const Bytes area(MAX_PAYLOAD);
  EXPECT_EQ(Reader(area.data(), 0xFFFFFFFF).size(), 8384512u);
  EXPECT_EQ(Reader(area.data(), 100).size(), 100u);
}

TEST(DllHostCodec, WriterSkipsWhatDoesNotFitAndGoesOn) {
  Bytes buffer(6, 0xEE);
  Writer w(buffer.data(), 6);
  w.u32(1);
  w.u32(2);  // two bytes left: skipped
  w.u16(3);  // fits
  w.u8(4);   // full
  EXPECT_TRUE(w.overflow());
  EXPECT_EQ(w.length(), 6u);
  EXPECT_EQ(buffer, (Bytes{1, 0, 0, 0, 3, 0}));
}

TEST(DllHostCodec, HostTextIsCutTo1023UnitsAndReadUpTo1024) {
  ViewHeader header{};
  const std::u16string long_text(1500, u'y');
  write_reply_header(header, -1, 22, long_text);
  EXPECT_EQ(header.status, -1);
  EXPECT_EQ(header.reply_length, 22u);
  EXPECT_EQ(host_text(header), long_text.substr(0, 1023));
  EXPECT_EQ(header.text[1023], 0);
  std::fill(std::begin(header.text), std::end(header.text), u'z');
  EXPECT_EQ(host_text(header).size(), 1024u);
}

}  // namespace
}  // namespace tarvelo::dllhost

/*
 * Pins down the byte layout that Writer produces and how Reader, split_packages, the UTF
 * conversions and the message name table treat good and damaged input. Expected bytes are spelled
 * in hex, low byte first, and compared whole. The reader tests rest on one rule: the first failure
 * sticks, so a caller may read a run of fields and check ok() or finished() once at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::net {
namespace {

// Turns each pair of digits into one byte. A last digit without a partner is ignored, so "abc"
// gives the single byte ab, and text that is not hex makes std::stoi throw.
Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(Writer, PackagesNestAndCloseInnermostFirst) {
  Writer empty;
  empty.package(0x4612, {});
  EXPECT_EQ(empty.take(), hex("1246"
                              "06000000"));

  Writer w;
  w.begin_package(0xA);
  w.begin_package(0xB);
  w.u8(0x55);
  w.end_package();
  w.end_package();
  w.end_package();  // nothing is open: no change
  // Lengths include the header: the inner package is 6 + 1 = 7 bytes, the outer 6 + 7 = 13, or 0d.
  EXPECT_EQ(w.take(), hex("0a00"
                          "0d000000"
                          "0b00"
                          "07000000"
                          "55"));

  // Writing a finished body in one call and building it between begin and end must give identical
  // bytes.
  Writer whole;
  const Bytes body = hex("0102");
  whole.package(0x4611, view_of(body));
  Writer parts;
  parts.begin_package(0x4611);
  parts.bytes(view_of(body));
  parts.end_package();
  EXPECT_EQ(whole.take(), parts.take());
}

TEST(Writer, TextsCarryATerminatorUnlessEmpty) {
  Writer w;
  w.text32(u"ab");
  w.text32(u"");
  w.text16(u"a");
  w.text16(u"");
  // The count leaves the terminator out: "ab" is counted as 2 and followed by three units. An
  // empty text is its count alone, 4 bytes for text32 and 2 for text16.
  EXPECT_EQ(w.take(), hex("02000000"
                          "6100"
                          "6200"
                          "0000"
                          "00000000"
                          "0100"
                          "6100"
                          "0000"
                          "0000"));
}

TEST(Reader, AFailedReadSticksAndYieldsZero) {
  const Bytes three = hex("010203");
  Reader r(view_of(three));
  // Three bytes cannot fill a u32, and the failed read consumes none of them. The u8 below would
  // fit, yet it gives 0 because the reader has already failed.
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0u);
  EXPECT_EQ(r.position(), 0u);
  EXPECT_TRUE(r.rest().empty());
  EXPECT_TRUE(r.bytes(1).empty());

  const Bytes values =
      hex("ff"
          "3412"
          "78563412"
          "0000803f"
          "000000000000f03f"
          "aabb");
  Reader v(view_of(values));
  EXPECT_EQ(v.u8(), 0xFF);
  EXPECT_EQ(v.u16(), 0x1234);
  EXPECT_EQ(v.u32(), 0x12345678u);
  EXPECT_EQ(v.f32(), 1.0f);
  EXPECT_EQ(v.f64(), 1.0);
  EXPECT_FALSE(v.finished());
  // rest() also consumes what it returns, which is why the reader is finished right after it.
  EXPECT_EQ(v.rest().size(), 2u);
  EXPECT_TRUE(v.finished());
  EXPECT_TRUE(v.rest().empty());  // nothing left, still fine
  EXPECT_TRUE(v.ok());

  Writer floats;
  const float some[] = {1.0f, -2.0f, 0.5f};
  floats.f32s(some);
  const Bytes bytes = floats.take();
  Reader all(view_of(bytes));
  float back[3];
  all.f32s(back);
  EXPECT_TRUE(all.finished());
  EXPECT_EQ(back[2], 0.5f);
  Reader short_of_one(view_of(bytes));
  // The nines show that a failed f32s overwrites its target with zero instead of leaving old
  // values behind.
  float four[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  short_of_one.f32s(four);
  EXPECT_FALSE(short_of_one.ok());
  EXPECT_EQ(four[0], 0.0f);
}

TEST(Reader, TextsRefuseCountsBeyondTheBodyAndMissingTerminators) {
  const Bytes too_long =
      hex("03000000"
          "6100"
          "6200");
  Reader a(view_of(too_long));
  EXPECT_EQ(a.text32(), u"");
  EXPECT_FALSE(a.ok());
  // Only the count was consumed. Three units need 6 bytes and 4 are left, so the text is refused
  // before any unit is read.
  EXPECT_EQ(a.position(), 4u);

  const Bytes unterminated =
      hex("02000000"
          "6100"
          "6200");
  Reader b(view_of(unterminated));
  // A missing terminator fails the reader but does not discard the units already read, so callers
  // must look at ok() and not at the text.
  EXPECT_EQ(b.text32(), u"ab");
  EXPECT_FALSE(b.ok());
  // Every form of the read gives the units, also with an odd byte where the terminator belongs.
  Bytes odd = unterminated;
  odd.push_back(0);
  // The cast gives both pointers the type const Bytes*, without which the braced list would have
  // no single element type.
  for (const Bytes* bytes : {&unterminated, static_cast<const Bytes*>(&odd)}) {
    Reader into(view_of(*bytes));
    std::u16string text = u"old";
    into.text32(text);
    EXPECT_EQ(text, u"ab");
    EXPECT_FALSE(into.ok());
    EXPECT_EQ(into.position(), 8u);
    Reader pooled(view_of(*bytes));
    PooledText units;
    pooled.text32(units);
    EXPECT_EQ(units.str(), u"ab");
    EXPECT_FALSE(pooled.ok());
    Reader whole(view_of(*bytes));
    EXPECT_EQ(whole.text32(), u"ab");
    EXPECT_EQ(whole.position(), 8u);
  }

  // The two bytes in the terminator's place are skipped whatever they hold, here ffff. The second
  // text has a zero count and therefore no terminator to skip.
  const Bytes any_terminator =
      hex("01000000"
          "3104"
          "ffff"
          "00000000");
  Reader c(view_of(any_terminator));
  EXPECT_EQ(c.text32(), u"\u0431");
  EXPECT_EQ(c.text32(), u"");
  EXPECT_TRUE(c.finished());

  // The largest count guards the size arithmetic: 2 * 4294967295 + 2 wraps to 0 in 32 bits and
  // would then seem to fit.
  const Bytes huge =
      hex("ffffffff"
          "6100");
  Reader d(view_of(huge));
  EXPECT_EQ(d.text32(), u"");
  EXPECT_FALSE(d.ok());
}

TEST(Reader, NestedPackagesWithBadLengths) {
  // A length below 6 cannot even cover the header, so the result stays blank, tag included.
  const Bytes five =
      hex("0a46"
          "05000000"
          "00");
  Reader a(view_of(five));
  PackageRef p = a.package();
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(p.tag, 0);
  EXPECT_EQ(p.offset, 0u);

  // Length 8 promises 2 body bytes but 1 is left. The tag and offset are still filled in, so a
  // caller can say which package was bad.
  const Bytes past =
      hex("ee"
          "0a46"
          "08000000"
          "00");
  Reader b(view_of(past));
  b.u8();
  p = b.package();
  EXPECT_FALSE(b.ok());
  EXPECT_EQ(p.tag, 0x460A);
  EXPECT_EQ(p.offset, 1u);
  EXPECT_TRUE(p.body.empty());

  const Bytes good =
      hex("ee"
          "0a46"
          "08000000"
          "0102"
          "ff");
  Reader c(view_of(good));
  c.u8();
  p = c.package();
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(p.tag, 0x460A);
  EXPECT_EQ(p.offset, 1u);
  EXPECT_EQ(Bytes(p.body.begin(), p.body.end()), hex("0102"));
  // One byte before the package plus its length of 8 puts the reader at 9, leaving the final ff
  // unread.
  EXPECT_EQ(c.position(), 9u);

  // The first has a full header but lacks its 2 body bytes, so its tag is reported. The second
  // ends inside the header.
  const Bytes short_header = hex("0a4608000000"), cut = hex("0a460800");
  Reader d(view_of(cut));
  d.package();
  EXPECT_FALSE(d.ok());
  Reader e(view_of(short_header));
  p = e.package();
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(p.tag, 0x460A);
}

TEST(Reader, TenThousandNestedLevelsReadBackWithoutRecursion) {
  constexpr int kLevels = 10000;
  Writer w;
  for (int i = 0; i < kLevels; ++i) w.begin_package(static_cast<std::uint16_t>(i));
  w.u8(7);
  for (int i = 0; i < kLevels; ++i) w.end_package();
  // Each level adds only its header, so the total is 60001 bytes.
  ASSERT_EQ(w.size(), 6u * kLevels + 1);
  ByteView body = w.data();
  for (int i = 0; i < kLevels; ++i) {
    Reader r(body);
    const PackageRef p = r.package();
    ASSERT_TRUE(r.finished()) << "level " << i;
    ASSERT_EQ(p.tag, i);
    // Each step peels off one header: the outermost body has 6 * 9999 + 1 = 59995 bytes. The
    // bodies are views into the writer's buffer, so w must stay alive and unwritten during the
    // loop.
    ASSERT_EQ(p.body.size(), 6u * (kLevels - 1 - i) + 1);
    body = p.body;
  }
  Reader last(body);
  EXPECT_EQ(last.u8(), 7);
  EXPECT_TRUE(last.finished());
}

TEST(SplitPackages, KeepsWhatCameBeforeTheFirstDamage) {
  struct Case {
    const char* stream;
    std::size_t packages;
    const char* error;
  };
  // Errors give the tag in decimal, 17928 being 0x4608, and the offset where the bad package
  // starts. In the case with length 13, only 8 bytes remain from byte 6. Packages before the
  // damage are still returned.
  const Case cases[] = {
      {"", 0, ""},
      {"1246"
       "06000000"
       "0a46"
       "07000000"
       "01",
       2, ""},
      {"1246"
       "06000000"
       "00000000",
       1, "a header cut short at byte 6"},
      {"0846"
       "03000000",
       0, "package 17928 at byte 0 has a bad length 3"},
      {"1246"
       "06000000"
       "0846"
       "0d000000"
       "0000",
       1, "package 17928 at byte 6 has a bad length 13"},
      {"1246"
       "06000000"
       "0846"
       "ffffffff"
       "0000",
       1, "package 17928 at byte 6 has a bad length 4294967295"},
      {"0a", 0, "a header cut short at byte 0"},
  };
  for (const Case& c : cases) {
    const Bytes stream = hex(c.stream);
    const PackageList list = split_packages(view_of(stream));
    EXPECT_EQ(list.packages.size(), c.packages) << c.stream;
    EXPECT_EQ(list.error, c.error) << c.stream;
  }
  const Bytes two =
      hex("1246"
          "06000000"
          "0a46"
          "07000000"
          "01");
  const PackageList list = split_packages(view_of(two));
  ASSERT_EQ(list.packages.size(), 2u);
  EXPECT_EQ(list.packages[1].tag, 0x460A);
  EXPECT_EQ(list.packages[1].offset, 6u);
  EXPECT_EQ(list.packages[1].body.size(), 1u);
  // The body points into the stream itself, at offset 6 plus a 6-byte header. The stream must
  // therefore outlive the list.
  EXPECT_EQ(list.packages[1].body.data(), two.data() + 12);
}

TEST(Utf, Utf8ToUtf16ReplacesWhatItCannotRead) {
  struct Case {
    const char* utf8;
    std::u16string units;
  };
  const Case cases[] = {
      {"", u""},
      {"A\xD0\x96\xE2\x82\xAC", u"A\u0416\u20AC"},
      {"\xE2\x82", {0xFFFD, 0xFFFD}},          // cut short: the lead, then the stray continuation
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // a pair
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},  // the last code point
      {"\xF4\x90\x80\x80", {0xFFFD}},          // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", {0xFFFD}},
      {"\x80\xF8\xFF", {0xFFFD, 0xFFFD, 0xFFFD}},  // stray continuation, bytes no lead can be
      {"\xC0\x80", {0x0000}},                      // overlong forms are taken as they stand
      {"\xC3\x41", {0x00C1}},                      // continuation bits are not checked
      {"\xED\xA0\xBD", {0xD83D}},                  // an encoded surrogate passes through
  };
  // The pair in the table comes from U+1F600: less 0x10000 it is 0xF600, whose upper bits 0x3D
  // give D83D and whose low ten bits 0x200 give DE00.
  for (const Case& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.units) << c.utf8;
  // Going back, each lone surrogate becomes U+FFFD. A surrogate that utf8_to_utf16 let through is
  // thus not restored to its original bytes.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xDE00, 0xDE00}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
}

TEST(MessageTable, NamesNestedExceptionsAndLabels) {
  // The second argument is the tag of the enclosing package. It changes the name only for certain
  // pairs: 0x460F is train_car inside 0x460E but stays couple inside 0x4607.
  EXPECT_EQ(message_tag_name(0x460E), "uncouple");
  EXPECT_EQ(message_tag_name(0x460E, 0x4607), "train_cars");
  EXPECT_EQ(message_tag_name(0x460F, 0x460E), "train_car");
  EXPECT_EQ(message_tag_name(0x460F), "couple");
  EXPECT_EQ(message_tag_name(0x460F, 0x4607), "couple");
  EXPECT_EQ(message_tag_name(0x4627), "");
  EXPECT_EQ(package_label(0x4627), "0x4627");
  EXPECT_EQ(package_label(0x4607), "0x4607 train_add");
  EXPECT_EQ(package_label(0x1234), "0x1234");
  EXPECT_EQ(package_label(0x45F3), "0x45F3 console_place");
  EXPECT_EQ(package_label(0x0000), "0x0000");
}

}  // namespace
}  // namespace tarvelo::net

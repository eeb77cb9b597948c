// Sound files made by real encoders decode to what the encoders' own reader reports.
#include "tarvelo/audio/audio_clip.h"

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarvelo::audio {
namespace {

using test_support::quote;

class ClipDecode : public ::testing::Test {
 protected:
  // One short stereo tone, written as WAV by sox and encoded from it by each format's tool.
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir("tarvelo-clip-decode");
    const std::string d = quote(dir_->path());
    ASSERT_EQ(test_support::run("cd " + d +
                                " && sox -n -r 22050 -c 2 -b 16 tone.wav synth 0.7 sine 440 sine 660 vol 0.5"
                                " && flac -s -o tone.flac tone.wav && oggenc -Q -o tone.ogg tone.wav"
                                " && lame --quiet tone.wav tone.mp3"),
              0);
  }
  static void TearDownTestSuite() { delete dir_; }

  static uint64_t soxi(const char* option, const std::string& file) {
    const auto r = test_support::output("soxi " + std::string(option) + " " + quote(dir_->path() / file));
    EXPECT_EQ(r.code, 0) << file;
    return std::strtoull(r.out.c_str(), nullptr, 10);
  }

  static test_support::TempDir* dir_;
};
test_support::TempDir* ClipDecode::dir_ = nullptr;

TEST_F(ClipDecode, EveryFormatAtItsOwnChannelsAndRate) {
  for (const char* file : {"tone.wav", "tone.flac", "tone.ogg", "tone.mp3"}) {
    const std::string bytes = test_support::read_file(dir_->path() / file);
    std::string error;
    const auto clip = decode_clip(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(clip) << file << ": " << error;
    EXPECT_EQ(clip->channels, soxi("-c", file)) << file;
    EXPECT_EQ(clip->sample_rate, soxi("-r", file)) << file;
    const uint64_t frames = soxi("-s", file);
    if (std::string(file).ends_with(".mp3"))
      EXPECT_LE(std::llabs(int64_t(clip->frames) - int64_t(frames)), 1152) << file;  // one MP3 frame
    else
      EXPECT_EQ(clip->frames, frames) << file;
    ASSERT_EQ(clip->samples.size(), clip->frames * clip->channels) << file;
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f) << file;
    EXPECT_LE(peak, 1.01f) << file;
    EXPECT_EQ(clip->loop_end, 0u) << file;
  }
}

TEST_F(ClipDecode, WavSamplesAreThePcmValuesScaled) {
  const std::string bytes = test_support::read_file(dir_->path() / "tone.wav");
  const auto clip = decode_clip(bytes.data(), bytes.size());
  ASSERT_TRUE(clip);
  const size_t data = bytes.find("data") + 8;
  for (size_t i : {size_t(0), size_t(1), size_t(777), clip->samples.size() - 1}) {
    const auto pcm = int16_t(uint8_t(bytes[data + 2 * i]) | uint8_t(bytes[data + 2 * i + 1]) << 8);
    EXPECT_FLOAT_EQ(clip->samples[i], pcm / 32768.0f) << i;
  }
}

TEST_F(ClipDecode, DamagedFilesAreRefused) {
  std::string error;
  const std::string garbage = "RIFF....not a wave at all, nor any other sound format";
  EXPECT_FALSE(decode_clip(garbage.data(), garbage.size(), &error));
  EXPECT_EQ(error, "unsupported or damaged sound file");
  // A FLAC file cut short after its header still decodes the frames that are there, or fails.
  std::string flac = test_support::read_file(dir_->path() / "tone.flac");
  flac.resize(flac.size() / 3);
  error.clear();
  const auto cut = decode_clip(flac.data(), flac.size(), &error);
  if (cut)
    EXPECT_LT(cut->frames, soxi("-s", "tone.flac"));
  else
    EXPECT_FALSE(error.empty());
}

// The Vorbis decoder allocates by the comment header's counts before reading, and crashes when
// that allocation fails: counts beyond the header's bytes are refused first.
TEST_F(ClipDecode, AnOggCommentCountBeyondItsBytesIsRefused) {
  std::string ogg = test_support::read_file(dir_->path() / "tone.ogg");
  const size_t header = ogg.find("\x03vorbis");
  ASSERT_NE(header, std::string::npos);
  const size_t vendor = header + 7;
  const uint32_t vendor_length = uint8_t(ogg[vendor]) | uint8_t(ogg[vendor + 1]) << 8 |
                                 uint8_t(ogg[vendor + 2]) << 16 | uint32_t(uint8_t(ogg[vendor + 3])) << 24;
  const char claim[4] = {char(0x00), char(0xFF), char(0xFF), char(0x7F)};
  ogg.replace(vendor + 4 + vendor_length, 4, claim, 4);
  std::string error;
  EXPECT_FALSE(decode_clip(ogg.data(), ogg.size(), &error));
  EXPECT_EQ(error, "unsupported or damaged sound file");
}

// 255 channels are more than the decoder library mixes: it fails after opening the file and
// then hands free() a pointer it never allocated.
TEST_F(ClipDecode, AWavWithMoreChannelsThanTheLibraryTakesIsRefused) {
  std::string wav = test_support::read_file(dir_->path() / "tone.wav");
  const size_t fmt = wav.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  wav[fmt + 10] = char(0xFF);  // channels
  wav[fmt + 11] = 0;
  std::string error;
  EXPECT_FALSE(decode_clip(wav.data(), wav.size(), &error));
  EXPECT_EQ(error, "unsupported or damaged sound file");
}

// The WAVE reader runs for minutes over a chunk other than the samples that claims more bytes than
// the file has; the samples' own chunk may still end early (below).
TEST_F(ClipDecode, AWavChunkBeyondTheFileIsRefused) {
  std::string wav = test_support::read_file(dir_->path() / "tone.wav");
  const size_t fmt = wav.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  const char claim[4] = {char(0xF7), char(0xFF), char(0xFF), char(0xFF)};
  wav.replace(fmt + 4, 4, claim, 4);
  std::string error;
  EXPECT_FALSE(decode_clip(wav.data(), wav.size(), &error));
  EXPECT_EQ(error, "unsupported or damaged sound file");
}

// A header that claims gigabytes of samples over a few bytes must not size the buffer.
TEST_F(ClipDecode, AStatedLengthIsNotTrustedBeyondTheBytes) {
  std::string wav = test_support::read_file(dir_->path() / "tone.wav");
  const size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  const uint64_t real_frames = (wav.size() - data - 8) / 4;
  const char claim[4] = {char(0xF0), char(0xFF), char(0xFF), char(0xFF)};  // 0xFFFFFFF0 bytes
  wav.replace(data + 4, 4, claim, 4);
  wav.replace(4, 4, claim, 4);
  std::string error;
  const auto clip = decode_clip(wav.data(), wav.size(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frames, real_frames);
  EXPECT_EQ(clip->samples.size(), real_frames * 2);
}

// An MS-ADPCM block whose nibbles all ask for the largest step: the step size would overflow an
// int within twenty nibbles; bounded, the samples climb to full scale and stay there. A block
// after it with a predictor beyond the table ends the stream.
TEST_F(ClipDecode, AnMsAdpcmBlockOfLargestStepsClimbsToFullScale) {
  const std::string d = quote(dir_->path());
  ASSERT_EQ(
      test_support::run("cd " + d + " && sox -n -r 8000 -c 1 -b 16 quiet.wav synth 0.5 sine 440 vol 0.1" +
                        " && sox quiet.wav -e ms-adpcm adpcm.wav"),
      0);
  std::string bytes = test_support::read_file(dir_->path() / "adpcm.wav");
  const std::size_t fmt = bytes.find("fmt "), data = bytes.find("data");
  ASSERT_NE(fmt, std::string::npos);
  ASSERT_NE(data, std::string::npos);
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  ASSERT_EQ(u16(fmt + 8), 2u);  // WAVE_FORMAT_ADPCM
  const std::size_t block = u16(fmt + 8 + 12), frames_per_block = u16(fmt + 8 + 18);
  ASSERT_GT(block, 7u);
  // The first block: its step and samples as sox wrote them, every nibble 7.
  const std::size_t first = data + 8;
  ASSERT_LE(first + block, bytes.size());
  bytes[first] = 2;  // coefficients 0 and 0: each sample is its nibble times the step
  for (std::size_t i = 7; i < block; ++i) bytes[first + i] = '\x77';
  std::string error;
  const auto clip = decode_clip(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(clip) << error;
  ASSERT_GE(clip->samples.size(), frames_per_block);
  for (std::size_t i = frames_per_block / 2; i < frames_per_block; ++i)
    EXPECT_GT(clip->samples[i], 0.99f) << "frame " << i;

  // The second block names coefficient pair 73 of 7: the stream ends with the first block, and
  // nothing reads past the table (the sanitizer trees would say so).
  bytes[first + block] = 73;
  const auto cut = decode_clip(bytes.data(), bytes.size(), &error);
  if (cut) {
    EXPECT_LE(cut->frames, frames_per_block);
  } else {
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tarvelo::audio

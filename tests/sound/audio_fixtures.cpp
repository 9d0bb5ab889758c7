/*
 * Makes audio test material at run time and reads back and compares decoded sound. Encoded files
 * come from sox followed by oggenc or lame and land in one scratch directory per process. The four
 * module builders work in memory and share one saw sample and one table of notes, so they differ
 * in format but not in tune. S3M and IT store pointers ahead of what they point to, so those
 * builders write zeros, remember the position and patch it once the target's offset is known.
 * Failures come back as an empty string or a Wav without samples, which callers have to check.
 */
#include "audio_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace audio_fixtures {

namespace {

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped. 0x0104
// becomes 04 01.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Writes exactly `width` bytes: longer text is cut and shorter text is filled with zeros. Text
// that fills the field, such as "SCRM" in 4, gets no terminator.
void PutText(std::vector<uint8_t>& b, const char* text, size_t width) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < width; ++i) b.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
}
// Overwrites bytes already in the buffer, so the field must have been written as a placeholder
// first; the index is not checked.
void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
// S3M pointers count in units of 16 bytes, so whatever they point to has to start on such a
// boundary.
void PadTo16(std::vector<uint8_t>& b) {
  while (b.size() % 16) b.push_back(0);
}

// The sample: one period of a 32-step saw, signed.
constexpr int kSampleLength = 32;
// For i from 0 to 31 the value climbs from -128 to 120 in steps of 8, so it fits a signed byte.
int8_t SawSample(int i) { return static_cast<int8_t>(i * 8 - 128); }

// The tune, by row: (channel, semitones above C) — C E G c on channel 0, a
// held G on channel 1.
struct NoteEvent {
  int row, channel, semitone;
};
// Semitones must stay within 0 to 12, the range of the period table in ModFile, and rows below
// kRows. The XM and MOD cells hold one note each, so two events may not share a row and channel.
constexpr NoteEvent kTune[] = {{0, 0, 0}, {0, 1, 7}, {4, 0, 4}, {8, 0, 7}, {12, 0, 12}};
// XM gets a pattern of exactly this many rows; the other three have longer patterns and leave them
// with a break command on row kRows - 1.
constexpr int kRows = 16;

}  // namespace

// The static is set on the first call, so all fixtures of one process share the directory and the
// returned reference stays valid until exit.
const std::string& WorkDir() {
  static const std::string path = test_support::ProcessScratchDir().path().string();
  return path;
}

bool HaveTools(std::initializer_list<const char*> tools) {
  // Stops at the first program not found; an empty list gives true.
  for (const char* tool : tools)
    if (!RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1")) return false;
  return true;
}

// A shell that cannot be started gives a nonzero result as well, so that also counts as failure.
bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

namespace {

// The target's name is part of the source's name, so sources for different targets do not
// overwrite each other. With two channels each one gets its own sweep, so left and right can be
// told apart.
std::string SweepWav(const std::string& name, double seconds, int rate = 44100, int channels = 2) {
  const std::string wav = WorkDir() + "/" + name + ".source.wav";
  char command[512];
  std::snprintf(command, sizeof(command),
                "sox -n -r %d -b 16 -c %d '%s' synth %.3f sine 220-1760 sine 330-990 gain -6 2>/dev/null", rate,
                channels, wav.c_str(), seconds);
  return RunCommand(command) ? wav : std::string();
}

}  // namespace

std::string MakeOgg(const std::string& name, double seconds, int rate, int channels) {
  const std::string wav = SweepWav(name, seconds, rate, channels);
  const std::string path = WorkDir() + "/" + name;
  // An empty wav path means sox failed, and the encoder is then not started.
  if (wav.empty() || !RunCommand("oggenc -Q -q 5 -o '" + path + "' '" + wav + "'")) return {};
  return path;
}

std::string MakeMp3(const std::string& name, double seconds) {
  // Takes the defaults of SweepWav, 44,100 Hz and two channels; MakeOgg can change both.
  const std::string wav = SweepWav(name, seconds);
  const std::string path = WorkDir() + "/" + name;
  if (wav.empty() || !RunCommand("lame --quiet -b 160 '" + wav + "' '" + path + "'")) return {};
  return path;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = WorkDir() + "/" + name;
  return test_support::WriteBytes(path, bytes) ? path : std::string();
}

std::vector<uint8_t> ModFile() {
  // ProTracker "M.K.": 31 sample slots, 4 channels, 64-row patterns.
  std::vector<uint8_t> b;
  PutText(b, "tk test", 20);
  for (int s = 0; s < 31; ++s) {
    PutText(b, s == 0 ? "saw" : "", 22);
    // MOD lengths count 16-bit words, so the 32-byte sample is stored as 16.
    const uint16_t words = s == 0 ? kSampleLength / 2 : 0;
    b.push_back(static_cast<uint8_t>(words >> 8));  // big-endian words
    b.push_back(static_cast<uint8_t>(words));
    b.push_back(0);                                               // finetune
    b.push_back(s == 0 ? 64 : 0);                                 // volume
    b.push_back(0), b.push_back(0);                               // loop start
    // A loop length of one word stands for no loop, which is what the 30 empty slots carry. The
    // saw's 16 words make the loop cover the whole sample.
    b.push_back(0), b.push_back(s == 0 ? kSampleLength / 2 : 1);  // loop length
  }
  b.push_back(1);    // song length
  b.push_back(127);  // restart
  for (int i = 0; i < 128; ++i) b.push_back(0);
  // Players find the tag by its fixed offset, 1080: 20 for the title, 31 slots of 30 bytes, 2
  // single bytes and 128 orders. A field of the wrong width above would move it.
  PutText(b, "M.K.", 4);
  // Amiga periods of C-2 and the semitones above it used by the tune.
  auto period = [](int semitone) {
    static const int periods[13] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214};
    return periods[semitone];
  };
  const size_t patternStart = b.size();
  // 64 rows of 4 channels with 4 bytes each, 1024 in all; a zero cell is empty.
  b.resize(patternStart + 64 * 4 * 4, 0);
  for (const NoteEvent& e : kTune) {
    // Cells run channel by channel within a row: row 4, channel 0 starts at (4 * 4 + 0) * 4 = 64.
    uint8_t* cell = &b[patternStart + static_cast<size_t>((e.row * 4 + e.channel) * 4)];
    const int p = period(e.semitone);
    // The period takes 12 bits: 428 is 0x1AC, stored as 0x01 and 0xAC.
    cell[0] = static_cast<uint8_t>((p >> 8) & 0x0F);  // sample 1: high nibble 0
    cell[1] = static_cast<uint8_t>(p);
    cell[2] = 0x10;  // sample 1, no effect
  }
  // Pattern break on the last row: the song ends after 16 rows.
  uint8_t* breakCell = &b[patternStart + static_cast<size_t>(((kRows - 1) * 4 + 1) * 4)];
  // Placed on channel 1, which has no note on row 15. With a song length of 1 there is no next
  // order to break to.
  breakCell[2] = 0x0D;
  for (int i = 0; i < kSampleLength; ++i) b.push_back(static_cast<uint8_t>(SawSample(i)));
  return b;
}

std::vector<uint8_t> S3mFile() {
  std::vector<uint8_t> b;
  PutText(b, "tk test", 28);
  b.push_back(0x1A);
  b.push_back(16);  // type: S3M
  Put16(b, 0);
  Put16(b, 2);       // orders (even)
  Put16(b, 1);       // instruments
  Put16(b, 1);       // patterns
  Put16(b, 0);       // flags
  Put16(b, 0x1320);  // made with
  Put16(b, 2);       // unsigned samples
  PutText(b, "SCRM", 4);
  b.push_back(64);         // global volume
  b.push_back(6);          // speed
  b.push_back(125);        // tempo
  b.push_back(0x80 | 48);  // stereo, master volume
  b.push_back(16);         // ultra click
  b.push_back(0);          // no panning table
  for (int i = 0; i < 8; ++i) b.push_back(0);
  Put16(b, 0);
  for (int c = 0; c < 32; ++c) b.push_back(c == 0 ? 0 : c == 1 ? 8 : 255);  // L1, R1, unused
  // Order 0 plays the only pattern and 255 marks the end of the song.
  b.push_back(0);
  b.push_back(255);  // orders
  const size_t instrumentPointer = b.size();
  Put16(b, 0);
  const size_t patternPointer = b.size();
  Put16(b, 0);
  PadTo16(b);

  const size_t instrument = b.size();
  // The header ends at 102 and is padded to 112, so the stored pointer is 112 / 16 = 7.
  Set16(b, instrumentPointer, static_cast<uint32_t>(instrument / 16));
  b.push_back(1);  // sample
  PutText(b, "saw.raw", 12);
  // This pointer to the sample data has three bytes, the high byte first and then the low 16 bits;
  // it is patched near the end.
  const size_t memSeg = b.size();
  b.push_back(0), Put16(b, 0);
  Put32(b, kSampleLength);
  Put32(b, 0);
  Put32(b, kSampleLength);
  b.push_back(64);
  b.push_back(0);
  b.push_back(0);  // not packed
  b.push_back(1);  // looped
  Put32(b, 8363);
  for (int i = 0; i < 12; ++i) b.push_back(0);
  PutText(b, "saw", 28);
  PutText(b, "SCRS", 4);
  PadTo16(b);

  const size_t pattern = b.size();
  Set16(b, patternPointer, static_cast<uint32_t>(pattern / 16));
  Put16(b, 0);  // packed length, below
  for (int row = 0; row < 64; ++row) {
    for (const NoteEvent& e : kTune) {
      if (e.row != row) continue;
      b.push_back(static_cast<uint8_t>(e.channel | 0x20));
      // Octave and semitone sit in separate nibbles, so an octave adds 16, not 12: semitone 12
      // gives 0x50, while 7 gives 0x47.
      b.push_back(static_cast<uint8_t>(0x40 + (e.semitone / 12) * 16 + e.semitone % 12));  // octave 4 and up
      b.push_back(1);
    }
    if (row == kRows - 1) {
      // 0x80 announces a command and its value, without a note, on channel 1.
      b.push_back(1 | 0x80);
      b.push_back(3);  // C: pattern break
      b.push_back(0);
    }
    // A zero byte ends the row. All 64 rows need one, even those after the break.
    b.push_back(0);
  }
  // The length includes its own two bytes: 2 + 5 notes of 3 + the break's 3 + 64 row ends = 84.
  Set16(b, pattern, static_cast<uint32_t>(b.size() - pattern));
  PadTo16(b);

  const size_t data = b.size();
  b[memSeg] = static_cast<uint8_t>((data / 16) >> 16);
  Set16(b, memSeg + 1, static_cast<uint32_t>((data / 16) & 0xFFFF));
  // The header declares unsigned samples, so -128 to 120 is shifted to 0 to 248.
  for (int i = 0; i < kSampleLength; ++i) b.push_back(static_cast<uint8_t>(SawSample(i) + 128));
  return b;
}

std::vector<uint8_t> XmFile() {
  std::vector<uint8_t> b;
  PutText(b, "Extended Module: ", 17);
  PutText(b, "tk test", 20);
  b.push_back(0x1A);
  PutText(b, "tk", 20);
  Put16(b, 0x0104);
  // The size counts this field too: 4 + eight 16-bit fields + 256 orders = 276.
  Put32(b, 276);  // header size from this field
  Put16(b, 1);    // song length
  Put16(b, 0);    // restart
  Put16(b, 2);    // channels
  Put16(b, 1);    // patterns
  Put16(b, 1);    // instruments
  Put16(b, 1);    // linear frequencies
  Put16(b, 6);    // speed
  Put16(b, 125);  // tempo
  for (int i = 0; i < 256; ++i) b.push_back(0);

  // The 9 covers this field, the type byte and the two 16-bit values after it.
  Put32(b, 9);  // pattern header length
  b.push_back(0);
  Put16(b, kRows);
  Put16(b, kRows * 2 * 5);
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < 2; ++channel) {
      // All five bytes are written even when empty. The first stays below 0x80, at most 49 + 12 =
      // 61, because a set top bit would mark a packed cell.
      uint8_t cell[5] = {0, 0, 0, 0, 0};
      for (const NoteEvent& e : kTune)
        if (e.row == row && e.channel == channel) {
          cell[0] = static_cast<uint8_t>(49 + e.semitone);  // C-4 and up
          cell[1] = 1;
        }
      b.insert(b.end(), cell, cell + 5);
    }
  }

  const size_t instrument = b.size();
  Put32(b, 263);
  PutText(b, "saw", 22);
  b.push_back(0);
  Put16(b, 1);                    // samples
  Put32(b, 40);                   // sample header size
  // Fills up from the start of the instrument, so the size stays at the 263 declared above; the
  // sample header must follow directly.
  b.resize(instrument + 263, 0);  // keymap, envelopes, vibrato, fadeout: all zero
  Put32(b, kSampleLength);
  Put32(b, 0);
  Put32(b, kSampleLength);
  b.push_back(64);   // volume
  b.push_back(0);    // finetune
  b.push_back(1);    // forward loop, 8-bit
  b.push_back(128);  // panning
  b.push_back(0);    // relative note
  b.push_back(0);
  PutText(b, "saw", 22);
  // Each byte is the difference from the sample before, starting from 0: the first is 0x80 for
  // -128, and the rest are 8. A reader restores the saw by adding them up in 8 bits.
  int8_t previous = 0;
  for (int i = 0; i < kSampleLength; ++i) {  // delta coded
    const int8_t value = SawSample(i);
    b.push_back(static_cast<uint8_t>(value - previous));
    previous = value;
  }
  return b;
}

std::vector<uint8_t> ItFile() {
  std::vector<uint8_t> b;
  PutText(b, "IMPM", 4);
  PutText(b, "tk test", 26);
  Put16(b, 0x1004);
  Put16(b, 2);       // orders
  Put16(b, 0);       // instruments: sample mode
  Put16(b, 1);       // samples
  Put16(b, 1);       // patterns
  Put16(b, 0x0214);  // made with
  Put16(b, 0x0214);  // compatible with
  Put16(b, 0x09);    // stereo, linear slides
  Put16(b, 0);
  b.push_back(128);  // global volume
  b.push_back(48);   // mix volume
  b.push_back(6);    // speed
  b.push_back(125);  // tempo
  b.push_back(128);  // separation
  b.push_back(0);
  Put16(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  for (int c = 0; c < 64; ++c) b.push_back(c == 0 ? 0 : c == 1 ? 64 : 32 + 128);  // left, right, off
  for (int c = 0; c < 64; ++c) b.push_back(64);
  b.push_back(0);
  b.push_back(255);
  // IT pointers are plain byte offsets, so unlike in S3M nothing is divided by 16 or padded.
  const size_t samplePointer = b.size();
  Put32(b, 0);
  const size_t patternPointer = b.size();
  Put32(b, 0);

  const size_t sample = b.size();
  Set32(b, samplePointer, static_cast<uint32_t>(sample));
  PutText(b, "IMPS", 4);
  PutText(b, "saw.raw", 12);
  b.push_back(0);
  b.push_back(64);           // global volume
  b.push_back(0x01 | 0x10);  // sample present, looped
  b.push_back(64);           // volume
  PutText(b, "saw", 26);
  b.push_back(1);   // signed
  b.push_back(32);  // default pan, not used
  Put32(b, kSampleLength);
  Put32(b, 0);
  Put32(b, kSampleLength);
  Put32(b, 8363);
  Put32(b, 0);
  Put32(b, 0);
  const size_t dataPointer = b.size();
  Put32(b, 0);
  Put32(b, 0);  // vibrato

  const size_t pattern = b.size();
  Set32(b, patternPointer, static_cast<uint32_t>(pattern));
  Put16(b, 0);  // packed length, below
  Put16(b, 32);
  Put32(b, 0);
  const size_t packed = b.size();
  for (int row = 0; row < 32; ++row) {
    for (const NoteEvent& e : kTune) {
      if (e.row != row) continue;
      // Channels count from 1 here, and the top bit says that a mask byte follows: channel 0
      // becomes 0x81.
      b.push_back(static_cast<uint8_t>((e.channel + 1) | 0x80));
      b.push_back(0x03);                                   // note and sample follow
      b.push_back(static_cast<uint8_t>(60 + e.semitone));  // C-5 and up
      b.push_back(1);
    }
    if (row == kRows - 1) {
      b.push_back(2 | 0x80);
      b.push_back(0x08);  // command and value follow
      b.push_back(3);     // C: pattern break
      b.push_back(0);
    }
    b.push_back(0);
  }
  // Unlike in S3M, the length leaves out the 8-byte pattern header: 5 notes of 4 bytes + the
  // break's 4 + 32 row ends = 56.
  Set16(b, pattern, static_cast<uint32_t>(b.size() - packed));

  Set32(b, dataPointer, static_cast<uint32_t>(b.size()));
  for (int i = 0; i < kSampleLength; ++i) b.push_back(static_cast<uint8_t>(SawSample(i)));
  return b;
}

// Walks the RIFF chunks until it meets "data" and skips the ones it does not know. The format
// chunk must come first: without it `bits` is still 0 and the result is empty.
Wav ReadWav(const std::string& path) {
  Wav wav;
  const std::vector<uint8_t> data = test_support::ReadBytes(path);
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) || std::memcmp(data.data() + 8, "WAVE", 4)) return wav;
  auto u16 = [&data](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
  auto u32 = [&u16](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t at = 12;
  int bits = 0;
  while (at + 8 <= data.size()) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    // Only the first 16 bytes of the format chunk are read; the longer extensible header is
    // stepped over by its size.
    if (!std::memcmp(data.data() + at, "fmt ", 4) && body + 16 <= data.size()) {
      wav.channels = static_cast<int>(u16(body + 2));
      wav.rate = static_cast<int>(u32(body + 4));
      bits = static_cast<int>(u16(body + 14));
    } else if (!std::memcmp(data.data() + at, "data", 4)) {
      // A size left at its maximum by a streaming writer means "to the end".
      size_t bytes = size;
      if (body + bytes > data.size()) bytes = data.size() - body;
      if (bits != 16) return Wav{};
      // Halving drops an odd last byte. The bytes are then copied as they are, which suits a
      // little-endian host.
      wav.samples.resize(bytes / 2);
      std::memcpy(wav.samples.data(), data.data() + body, wav.samples.size() * 2);
      return wav;
    }
    // Chunks are padded to an even length that the size does not include: a body of 5 bytes takes
    // up 6.
    at = body + size + (size & 1);
  }
  // No data chunk was found, so a rate and channel count already read are dropped too.
  return Wav{};
}

// Taking off the means and dividing by the spread makes the result, from -1 to 1, independent of
// constant offset and volume.
double Correlation(const int16_t* a, const int16_t* b, size_t count) {
  double sa = 0, sb = 0;
  for (size_t i = 0; i < count; ++i) {
    sa += a[i];
    sb += b[i];
  }
  const double ma = sa / static_cast<double>(count), mb = sb / static_cast<double>(count);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < count; ++i) {
    const double da = a[i] - ma, db = b[i] - mb;
    ab += da * db;
    aa += da * da;
    bb += db * db;
  }
  // A constant signal has no spread to divide by, so it gives 0, even against an identical one. A
  // count of 0 ends here as well.
  if (aa == 0 || bb == 0) return 0;
  return ab / std::sqrt(aa * bb);
}

}  // namespace audio_fixtures

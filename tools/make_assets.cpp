// make_assets OUTDIR: writes the showcase demo's pictures and music, all made
// from code so the repository carries no third-party media.
//
//   backdrop.jpg  512 x 256 JPEG   sky, sun and hills (static background)
//   stripes.tga   512 x 256 Targa  type 10 (run-length), 24 bits (scrolling band)
//   logo.tga      256 x 128 Targa  type 10, 32 bits with alpha (blitted emblem)
//   plasma.tga    512 x 256 Targa  type 2, 32 bits (noise-grid picture: the
//                 noise image effects expect the layer's size)
//   rings.jpg     256 x 256 JPEG   (simple grid picture)
//   checker.tga   256 x 256 Targa  type 2, 24 bits, stored bottom to top
//   music.wav     22050 Hz mono PCM, encoded to Ogg by the build
//   tune.mod      four-channel tracker module written byte by byte
//
// Everything is integer arithmetic or a fixed table so the output is the same
// on every machine.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xAARRGGBB, rows top to bottom
  Image(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
  uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

uint32_t Argb(int a, int r, int g, int b) {
  auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Sine of a 0..1023 angle, scaled to -256..256, from a table rounded to
// integers (no libm rounding difference can reach the pictures).
int Sin1024(int a) {
  static int table[1024];
  static bool built = false;
  if (!built) {
    for (int i = 0; i < 1024; ++i) table[i] = int(std::lround(std::sin(i * (6.283185307179586 / 1024.0)) * 256.0));
    built = true;
  }
  return table[a & 1023];
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
  return ok;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutBE16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

// Targa type 2 (raw) or 10 (run-length), 24 or 32 bits, either row order.
bool WriteTga(const std::string& path, const Image& img, bool rle, int bits, bool topDown) {
  std::vector<uint8_t> out;
  out.push_back(0);             // no identification field
  out.push_back(0);             // no colour map
  out.push_back(rle ? 10 : 2);  // true colour
  for (int i = 0; i < 5; ++i) out.push_back(0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(img.w));
  Put16(out, uint32_t(img.h));
  out.push_back(uint8_t(bits));
  out.push_back(uint8_t((bits == 32 ? 8 : 0) | (topDown ? 0x20 : 0)));
  auto pixel = [&](uint32_t c) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c >> 16));
    if (bits == 32) out.push_back(uint8_t(c >> 24));
  };
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int r = 0; r < img.h; ++r) {
    const int y = topDown ? r : img.h - 1 - r;
    const uint32_t* row = &img.px[size_t(y) * img.w];
    if (!rle) {
      for (int x = 0; x < img.w; ++x) pixel(row[x]);
      continue;
    }
    // Packets never cross a row end.
    int x = 0;
    while (x < img.w) {
      int run = 1;
      while (x + run < img.w && run < 128 && (row[x + run] & mask) == (row[x] & mask)) ++run;
      if (run >= 2) {
        out.push_back(uint8_t(0x80 | (run - 1)));
        pixel(row[x]);
        x += run;
        continue;
      }
      int lit = 1;
      while (x + lit < img.w && lit < 128) {
        if (x + lit + 1 < img.w && (row[x + lit] & mask) == (row[x + lit + 1] & mask)) break;
        ++lit;
      }
      out.push_back(uint8_t(lit - 1));
      for (int i = 0; i < lit; ++i) pixel(row[x + i]);
      x += lit;
    }
  }
  return WriteFile(path, out);
}

bool WriteJpeg(const std::string& path, const Image& img, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(img.w);
  cinfo.image_height = JDIMENSION(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(img.w) * 3);
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      uint32_t c = img.px[size_t(y) * img.w + x];
      row[size_t(x) * 3 + 0] = uint8_t(c >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(c);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

Image Backdrop() {
  Image img(512, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Sky from deep blue to orange near the horizon.
      int r = 20 + y * 200 / 256, g = 30 + y * 90 / 256, b = 120 - y * 60 / 256;
      // Sun.
      int dx = x - 360, dy = y - 150;
      int d2 = dx * dx + dy * dy;
      if (d2 < 40 * 40) {
        r = 255, g = 220 - d2 / 40, b = 90;
      } else if (d2 < 90 * 90) {
        int k = (90 * 90 - d2) / 64;  // glow
        r += k, g += k / 2;
      }
      // Two hill lines.
      int hill1 = 190 + Sin1024(x * 3) / 12 + Sin1024(x * 7 + 100) / 30;
      int hill2 = 215 + Sin1024(x * 5 + 300) / 16;
      if (y > hill2) {
        r = 20, g = 40 + (y - hill2), b = 30;
      } else if (y > hill1) {
        r = 60, g = 50, b = 90;
      }
      img.at(x, y) = Argb(255, r, g, b);
    }
  }
  return img;
}

Image Stripes() {
  Image img(512, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Horizontal bands with flat runs, so the run-length packets do work.
      int band = (y / 16) & 7;
      static const int pal[8][3] = {{255, 60, 60},  {255, 160, 40}, {250, 240, 60}, {60, 220, 90},
                                    {40, 180, 250}, {90, 80, 250},  {200, 70, 230}, {30, 30, 40}};
      int r = pal[band][0], g = pal[band][1], b = pal[band][2];
      if (((x / 64) & 1) && (y % 16) < 2) r = g = b = 255;  // dashes
      img.at(x, y) = Argb(255, r, g, b);
    }
  }
  return img;
}

Image Logo() {
  Image img(256, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) {
      // A ring with a bar: opaque core, soft alpha edge, transparent outside.
      int dx = x - 128, dy = (y - 64) * 2;
      int d2 = dx * dx + dy * dy;
      int ring = std::abs(d2 - 100 * 100) / 80;  // 0 on the circle
      int bar = (std::abs(dy) < 18 && std::abs(dx) < 110) ? 0 : 255;
      int edge = ring < bar ? ring : bar;
      int a = 255 - edge * 3;
      if (a < 0) a = 0;
      int r = 255, g = 200 - std::abs(dx) / 2, b = 60 + y;
      img.at(x, y) = a ? Argb(a, r, g, b) : 0;
    }
  }
  return img;
}

Image Plasma() {
  Image img(512, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 512; ++x) {
      int v = Sin1024(x * 8) + Sin1024(y * 12 + 200) + Sin1024((x + y) * 6) + Sin1024(x * 4 - y * 8 + 500);
      int i = (v + 1024) / 8;  // 0..256
      int r = 128 + Sin1024(i * 4) / 2, g = 128 + Sin1024(i * 4 + 341) / 2, b = 128 + Sin1024(i * 4 + 682) / 2;
      img.at(x, y) = Argb(255, r, g, b);
    }
  }
  return img;
}

Image Rings() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      int dx = x - 128, dy = y - 128;
      int d = int(std::sqrt(double(dx * dx + dy * dy)));  // exact for these integer inputs
      int on = (d / 12) & 1;
      img.at(x, y) = on ? Argb(0, 240, 240, 255) : Argb(0, 30 + d / 2, 40, 120);
    }
  }
  return img;
}

Image Checker() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      bool on = ((x / 32) ^ (y / 32)) & 1;
      img.at(x, y) = on ? Argb(255, 230, 230, 230) : Argb(255, 40, 90, 160);
    }
  }
  // A red top row marks the orientation (the file stores it last).
  for (int x = 0; x < 256; ++x) img.at(x, 0) = Argb(255, 255, 0, 0);
  return img;
}

// ---- music ---------------------------------------------------------------

// 120 beats a minute: a beat every 0.5 s. The synchros of the showcase sit on
// these beats.
constexpr int kRate = 22050;
constexpr int kSeconds = 50;

uint32_t g_seed = 12345;
int Noise() {  // -256..255
  g_seed = g_seed * 1103515245u + 12345u;
  return int((g_seed >> 16) & 511) - 256;
}

bool WriteWav(const std::string& path) {
  const int n = kRate * kSeconds;
  std::vector<int16_t> pcm(size_t(n), 0);
  // Chord roots (semitones above A 110 Hz), one chord every two bars (4 s).
  static const int roots[4] = {0, 8, 3, 10};
  for (int i = 0; i < n; ++i) {
    const int64_t t = i;                    // samples
    const int beat = int(t * 2 / kRate);    // beat index
    const int inBeat = int(t * 2 % kRate);  // 0..kRate-1 within a beat
    const int chord = roots[(beat / 8) & 3];
    int acc = 0;
    // Pad: three detuned triangle-ish tones from the sine table.
    static const int chordSteps[3] = {0, 4, 7};
    for (int k = 0; k < 3; ++k) {
      // Phase increment in 1/1024 cycles per sample, 16.16.
      double f = 220.0 * std::pow(2.0, (chord + chordSteps[k]) / 12.0);
      int64_t inc = int64_t(f * 1024.0 * 65536.0 / kRate);
      int phase = int((t * inc) >> 16);
      acc += Sin1024(phase) * 14;
    }
    // Bass on every beat, decaying.
    {
      double f = 55.0 * std::pow(2.0, chord / 12.0);
      int64_t inc = int64_t(f * 1024.0 * 65536.0 / kRate);
      int phase = int((t * inc) >> 16);
      int env = 256 - inBeat * 256 / kRate;
      acc += Sin1024(phase) * env / 6;
    }
    // Kick at each beat: falling pitch, short.
    if (inBeat < 3000) {
      int env = 256 - inBeat * 256 / 3000;
      int phase = int(int64_t(inBeat) * (160 - inBeat / 40) * 1024 / kRate);
      acc += Sin1024(phase) * env / 3;
    }
    // Hi-hat between beats.
    if (inBeat >= kRate / 2 && inBeat < kRate / 2 + 900) {
      int env = 256 - (inBeat - kRate / 2) * 256 / 900;
      acc += Noise() * env / 8;
    }
    // Fade in and out over a second.
    if (i < kRate) acc = int(int64_t(acc) * i / kRate);
    if (i > n - kRate) acc = int(int64_t(acc) * (n - i) / kRate);
    if (acc > 32767) acc = 32767;
    if (acc < -32768) acc = -32768;
    pcm[size_t(i)] = int16_t(acc);
  }
  std::vector<uint8_t> out;
  const uint32_t dataBytes = uint32_t(n) * 2;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (int16_t s : pcm) Put16(out, uint16_t(s));
  return WriteFile(path, out);
}

// ProTracker "M.K." module: 31 sample slots, 4 channels, 64-row patterns.
bool WriteMod(const std::string& path) {
  struct Sample {
    const char* name;
    std::vector<int8_t> data;
    int volume;
    bool loop;
  };
  std::vector<Sample> samples;
  {  // 1: square bass, one 32-byte cycle, looped
    Sample s{"square bass", {}, 48, true};
    for (int i = 0; i < 32; ++i) s.data.push_back(int8_t(i < 16 ? 90 : -90));
    samples.push_back(s);
  }
  {  // 2: lead, a sine cycle of 64 bytes, looped
    Sample s{"sine lead", {}, 40, true};
    for (int i = 0; i < 64; ++i) s.data.push_back(int8_t(Sin1024(i * 16) / 2));
    samples.push_back(s);
  }
  {  // 3: kick, falling sine
    Sample s{"kick", {}, 64, false};
    int phase = 0;
    for (int i = 0; i < 2400; ++i) {
      phase += 40 - i / 80;
      if (phase < 0) phase = 0;
      int env = 256 - i * 256 / 2400;
      s.data.push_back(int8_t(Sin1024(phase) * env / 520));
    }
    samples.push_back(s);
  }
  {  // 4: hat, noise burst
    Sample s{"hat", {}, 32, false};
    for (int i = 0; i < 1200; ++i) {
      int env = 256 - i * 256 / 1200;
      s.data.push_back(int8_t(Noise() * env / 600));
    }
    samples.push_back(s);
  }
  std::vector<uint8_t> out;
  const char title[20] = "showcase tune";
  out.insert(out.end(), title, title + 20);
  for (int i = 0; i < 31; ++i) {
    char name[22] = {};
    if (i < int(samples.size())) std::strncpy(name, samples[size_t(i)].name, 21);
    out.insert(out.end(), name, name + 22);
    if (i < int(samples.size())) {
      const Sample& s = samples[size_t(i)];
      PutBE16(out, uint32_t(s.data.size() / 2));
      out.push_back(0);  // finetune
      out.push_back(uint8_t(s.volume));
      PutBE16(out, 0);
      PutBE16(out, s.loop ? uint32_t(s.data.size() / 2) : 1);
    } else {
      PutBE16(out, 0);
      out.push_back(0);
      out.push_back(0);
      PutBE16(out, 0);
      PutBE16(out, 1);
    }
  }
  const int patterns = 2;
  out.push_back(4);    // song length: 0 1 0 1
  out.push_back(127);  // restart byte, as trackers write it
  uint8_t order[128] = {0, 1, 0, 1};
  out.insert(out.end(), order, order + 128);
  out.insert(out.end(), {'M', '.', 'K', '.'});
  // Periods of octaves 1 to 3, C to B.
  static const int periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                  428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                  214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  auto cell = [&](int sample, int note, int effect, int param) {
    int period = note < 0 ? 0 : periods[note];
    out.push_back(uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F)));
    out.push_back(uint8_t(period & 0xFF));
    out.push_back(uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F)));
    out.push_back(uint8_t(param));
  };
  static const int bassLine[2][8] = {{0, 0, 7, 0, 5, 5, 3, 5}, {8, 8, 3, 8, 10, 10, 7, 10}};
  static const int melody[2][16] = {{12, -1, 15, -1, 19, -1, 17, 15, 12, -1, 10, -1, 12, -1, -1, -1},
                                    {20, -1, 19, -1, 15, -1, 17, -1, 19, -1, 22, -1, 24, -1, -1, -1}};
  for (int p = 0; p < patterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      // Row 0 of the first pattern sets speed 6 (tempo 125 is the default).
      if (row % 8 == 0)
        cell(1, bassLine[p][row / 8], p == 0 && row == 0 ? 0xF : 0, p == 0 && row == 0 ? 6 : 0);
      else
        cell(0, -1, 0, 0);
      if (row % 4 == 0 && melody[p][row / 4] >= 0)
        cell(2, 12 + melody[p][row / 4] % 24, 0, 0);
      else
        cell(0, -1, 0, 0);
      if (row % 8 == 0)
        cell(3, 12, 0, 0);
      else
        cell(0, -1, 0, 0);
      if (row % 8 == 4)
        cell(4, 24, 0, 0);
      else
        cell(0, -1, 0, 0);
    }
  }
  for (const Sample& s : samples)
    for (int8_t b : s.data) out.push_back(uint8_t(b));
  return WriteFile(path, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  auto p = [&](const char* name) { return dir + "/" + name; };
  bool ok = true;
  ok = WriteJpeg(p("backdrop.jpg"), Backdrop(), 90) && ok;
  ok = WriteTga(p("stripes.tga"), Stripes(), true, 24, true) && ok;
  ok = WriteTga(p("logo.tga"), Logo(), true, 32, true) && ok;
  ok = WriteTga(p("plasma.tga"), Plasma(), false, 32, true) && ok;
  ok = WriteJpeg(p("rings.jpg"), Rings(), 85) && ok;
  ok = WriteTga(p("checker.tga"), Checker(), false, 24, false) && ok;
  ok = WriteWav(p("music.wav")) && ok;
  ok = WriteMod(p("tune.mod")) && ok;
  return ok ? 0 : 1;
}

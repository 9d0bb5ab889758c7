/*
 * Decodes Ogg Vorbis through vorbisfile and MP3 through mpg123 behind one interface that yields
 * interleaved float frames. OpenWith builds a decoder, runs its Open and hands it out only on
 * success, so Read and Seek can rely on an open library handle and on the channel count fixed
 * there. A failed Open leaves the cleanup to the destructor, which releases whatever had been
 * acquired by then.
 */
#include "sound/stream_decoder.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

namespace {

class CVorbisDecoder : public CStreamDecoder {
 public:
  ~CVorbisDecoder() override {
    // open_ is set as soon as ov_fopen succeeds, before the layout checks, so a file they reject
    // is still cleared here.
    if (open_) ov_clear(&file_);
  }

  bool Open(const char* path) {
    if (ov_fopen(path, &file_) != 0) return false;
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->rate < 1) return false;
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    const ogg_int64_t total = ov_pcm_total(&file_, -1);
    // vorbisfile reports a negative total for a stream it cannot seek; that becomes a length of 0.
    length_ = total > 0 ? total : 0;
    return true;
  }

  int Read(float* out, int frames) override {
    int done = 0;
    // A hole in the data is skipped; any other error ends the stream.
    for (int attempts = 0; done < frames && attempts < 64;) {
      float** pcm = nullptr;
      int bitstream = 0;
      // May deliver fewer frames than asked, hence the loop; pcm then points at one array per
      // channel inside the library.
      const long n = ov_read_float(&file_, &pcm, frames - done, &bitstream);
      if (n == OV_HOLE) {
        // Only holes count towards the limit of 64.
        ++attempts;
        continue;
      }
      if (n <= 0) break;
      // A chained file may change its layout; keep to the first link's channels.
      const vorbis_info* info = ov_info(&file_, -1);
      const int available = info ? info->channels : channels_;
      // Interleaves the channel arrays: with 2 channels, done = 100, i = 3 and c = 1 the sample
      // lands in out[207]. Channels the current link lacks become silence, and extra ones are
      // dropped.
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels_; ++c) out[(done + i) * channels_ + c] = c < available ? pcm[c][i] : 0.0f;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Seek(int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
};

class CMp3Decoder : public CStreamDecoder {
 public:
  ~CMp3Decoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool Open(const char* path) {
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_GAPLESS, 0.0);
    if (mpg123_open(handle_, path) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate < 1 || channels < 1) return false;
    // The format stays fixed for the whole file.
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK) return false;
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    // A full scan gives the exact length and accurate seeking.
    mpg123_scan(handle_);
    const off_t total = mpg123_length(handle_);
    length_ = total > 0 ? static_cast<int64_t>(total) : 0;
    return true;
  }

  int Read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      size_t bytes = 0;
      const size_t wanted = static_cast<size_t>(frames - done) * static_cast<size_t>(channels_) * sizeof(float);
      const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + done * channels_), wanted, &bytes);
      // Counted before the result is examined, so frames that arrive together with the end of the
      // stream are kept.
      done += static_cast<int>(bytes / (sizeof(float) * static_cast<size_t>(channels_)));
      if (r == MPG123_NEW_FORMAT) continue;
      if (r != MPG123_OK || bytes == 0) break;
    }
    return done;
  }

  bool Seek(int64_t frame) override { return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

 private:
  mpg123_handle* handle_ = nullptr;
};

// The decoder over the file, or null when it does not open as that format.
template <class Decoder>
std::unique_ptr<CStreamDecoder> OpenWith(const char* path) {
  auto decoder = std::make_unique<Decoder>();
  if (!decoder->Open(path)) return nullptr;
  return decoder;
}

}  // namespace

CStreamDecoder::~CStreamDecoder() = default;

std::unique_ptr<CStreamDecoder> OpenVorbisDecoder(const char* path) { return OpenWith<CVorbisDecoder>(path); }

std::unique_ptr<CStreamDecoder> OpenMp3Decoder(const char* path) { return OpenWith<CMp3Decoder>(path); }

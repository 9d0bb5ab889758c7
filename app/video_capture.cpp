#include "app/video_capture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio_output.h"
#include "surface/surface.h"

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

int ExitStatus(int status) { return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

int AudioFramesOfVideoFrame(uint64_t frame, uint32_t fps) {
  if (fps == 0) fps = 1;
  const uint64_t a = frame * kAudioSampleRate / fps;
  const uint64_t b = (frame + 1) * kAudioSampleRate / fps;
  return static_cast<int>(b - a);
}

// ---- WAV ------------------------------------------------------------------------

CWavWriter::~CWavWriter() {
  if (file_) Close();
}

bool CWavWriter::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  uint8_t header[44] = {};  // sizes filled in by Close
  std::fwrite(header, 1, sizeof header, file_);
  frames_ = 0;
  failed_ = false;
  return true;
}

void CWavWriter::Write(const int16_t* frames, int count) {
  if (!file_ || count <= 0) return;
  // Little-endian samples, as the format stores them (and as this machine does).
  const size_t n = static_cast<size_t>(count) * kAudioChannels;
  if (std::fwrite(frames, sizeof(int16_t), n, file_) != n) failed_ = true;
  frames_ += static_cast<uint64_t>(count);
}

bool CWavWriter::Close() {
  if (!file_) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames_ * kAudioChannels * 2);
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, kAudioChannels);
  Put32(h + 24, kAudioSampleRate);
  Put32(h + 28, kAudioSampleRate * kAudioChannels * 2);
  Put16(h + 32, kAudioChannels * 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

// ---- video ----------------------------------------------------------------------

CVideoCapture::CVideoCapture() = default;

CVideoCapture::~CVideoCapture() {
  if (pipe_) Close();
}

std::string CVideoCapture::FindFfmpeg() {
  if (const char* given = std::getenv("TK_FFMPEG"); given && *given) return Executable(given) ? given : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(begin, end - begin);
    const std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
    if (Executable(candidate)) return candidate;
    begin = end + 1;
  }
  return "";
}

bool CVideoCapture::Open(const std::string& path, uint32_t width, uint32_t height, uint32_t fps,
                         const std::string& audioPath) {
  ffmpeg_ = FindFfmpeg();
  if (ffmpeg_.empty()) {
    std::fprintf(stderr,
                 "demoplayer: --video needs ffmpeg, which was not found on the PATH "
                 "(install it with: apt-get install ffmpeg, or set TK_FFMPEG)\n");
    return false;
  }
  if (width < 2 || height < 2 || (width & 1) || (height & 1)) {
    std::fprintf(stderr, "demoplayer: the video size must be even in both directions, not %ux%u\n", width, height);
    return false;
  }
  path_ = path;
  videoTemp_ = path + ".video.mkv";
  audioTemp_ = audioPath.empty();
  audioPath_ = audioTemp_ ? path + ".audio.wav" : audioPath;
  if (!wav_.Open(audioPath_)) {
    std::fprintf(stderr, "demoplayer: cannot write %s\n", audioPath_.c_str());
    return false;
  }
  scaled_ = std::make_unique<TKSurface>(static_cast<int>(width), static_cast<int>(height));
  // The zoom of the player's stretched presentation, for this size.
  zoomX_ = static_cast<float>(width) * (1.0f / 513.0f);
  zoomY_ = static_cast<float>(height) * (1.0f / 257.0f);

  const std::string command = Quote(ffmpeg_) + " -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " +
                              std::to_string(width) + "x" + std::to_string(height) + " -framerate " +
                              std::to_string(fps) + " -i - -an -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p " +
                              Quote(videoTemp_);
  // A dying ffmpeg must not take the player with it: writes then fail instead.
  signal(SIGPIPE, SIG_IGN);
  pipe_ = popen(command.c_str(), "w");
  if (!pipe_) {
    std::fprintf(stderr, "demoplayer: cannot start %s\n", ffmpeg_.c_str());
    wav_.Close();
    return false;
  }
  failed_ = false;
  return true;
}

bool CVideoCapture::AddFrame(const uint32_t* pixels, int width, int height) {
  if (!pipe_ || failed_) return false;
  const float cx = static_cast<float>(scaled_->Width() / 2);
  const float cy = static_cast<float>(scaled_->Height() / 2);
  scaled_->StretchBilinear(pixels, width, height, cx, cy, zoomX_, zoomY_);
  const size_t n = static_cast<size_t>(scaled_->Width()) * static_cast<size_t>(scaled_->Height());
  if (std::fwrite(scaled_->Pixels(), sizeof(uint32_t), n, pipe_) != n) {
    std::fprintf(stderr, "demoplayer: ffmpeg stopped taking frames\n");
    failed_ = true;
    return false;
  }
  return true;
}

void CVideoCapture::AddAudio(const int16_t* frames, int count) { wav_.Write(frames, count); }

bool CVideoCapture::Close() {
  if (!pipe_) return false;
  const int videoStatus = ExitStatus(pclose(pipe_));
  pipe_ = nullptr;
  const bool audioOk = wav_.Close();
  bool ok = !failed_ && videoStatus == 0 && audioOk;
  if (!ok) {
    std::fprintf(stderr, "demoplayer: the video could not be encoded (ffmpeg status %d)\n", videoStatus);
  } else {
    const std::string command = Quote(ffmpeg_) + " -hide_banner -loglevel error -y -i " + Quote(videoTemp_) + " -i " +
                                Quote(audioPath_) + " -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k " + Quote(path_);
    const int status = ExitStatus(std::system(command.c_str()));
    if (status != 0) {
      std::fprintf(stderr, "demoplayer: ffmpeg could not join the music to the video (status %d)\n", status);
      ok = false;
    }
  }
  std::remove(videoTemp_.c_str());
  if (audioTemp_) std::remove(audioPath_.c_str());
  return ok;
}

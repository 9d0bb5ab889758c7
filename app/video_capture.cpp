/*
 * Records a run of frames as a video by driving an external ffmpeg in two passes. Open finds the
 * program, works out where the picture sits in the video and starts ffmpeg on a pipe; AddFrame
 * scales a picture, adds the black surround if there is one, and writes the raw pixels to that
 * pipe. Close waits for the encoder, then runs ffmpeg again to put the encoded video, with the
 * sound if given, at the requested path. The pipe being non-null marks a capture in progress, and
 * a failed write blocks further frames and makes Close fail.
 */
#include "app/video_capture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/presentation.h"
#include "surface/surface.h"

namespace {

constexpr uint32_t kVideoBlack = 0xFF000000u;  // the bars around a fitted frame

// Makes one shell word of any path. Nothing is special inside single quotes except the quote
// itself, which has to close, be escaped and reopen: it's becomes 'it'\''s'.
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

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

constexpr const char* kSetsid = "/usr/bin/setsid";

// Turns a wait status into an exit code: exit 3 gives 3, while death by a signal or a failed call
// gives -1.
int ExitStatus(int status) { return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

// ---- video ----------------------------------------------------------------------

CVideoCapture::CVideoCapture() = default;

CTemporaryFile::~CTemporaryFile() {
  if (!path_.empty()) std::remove(path_.c_str());
}

CVideoCapture::~CVideoCapture() {
  if (!pipe_) return;
  pclose(pipe_);
  std::remove(videoTemp_.c_str());
}

std::string CVideoCapture::FindFfmpeg() {
  // A non-empty TK_FFMPEG decides alone: if it is not executable the result is empty and PATH is
  // not searched.
  if (const char* given = std::getenv("TK_FFMPEG"); given && *given) return Executable(given) ? given : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  // The <= lets an empty last entry count as the current directory: "/a:" yields "/a", then "." at
  // begin 3.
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

bool CVideoCapture::Open(const std::string& path, uint32_t width, uint32_t height, uint32_t fps, bool fit) {
  ffmpeg_ = FindFfmpeg();
  if (ffmpeg_.empty()) {
    std::fprintf(stderr,
                 "demoplayer: --video needs ffmpeg, which was not found on the PATH "
                 "(install it with: apt-get install ffmpeg, or set TK_FFMPEG)\n");
    return false;
  }
  // yuv420p stores colour at half resolution both ways, hence the even sizes.
  if (width < 2 || height < 2 || (width & 1) || (height & 1)) {
    std::fprintf(stderr, "demoplayer: the video size must be even in both directions, not %ux%u\n", width, height);
    return false;
  }
  path_ = path;
  videoTemp_ = path + ".video.mkv";
  FitRect place{0, 0, width, height};
  if (fit) place = FitFrame(width, height);
  scaled_ = std::make_unique<TKSurface>(static_cast<int>(place.width), static_cast<int>(place.height));
  videoWidth_ = width;
  placeX_ = place.x;
  placeY_ = place.y;
  framed_.clear();
  // An empty framed_ tells AddFrame that the picture fills the video and can be written directly.
  if (place.width != width || place.height != height) framed_.assign(static_cast<size_t>(width) * height, kVideoBlack);
  // The zoom of the player's stretched presentation, for this size.
  zoomX_ = static_cast<float>(place.width) * (1.0f / 513.0f);
  zoomY_ = static_cast<float>(place.height) * (1.0f / 257.0f);

  // In a session of its own, Ctrl-C on the terminal reaches the player only,
  // which then ends the video properly.
  const std::string session = Executable(kSetsid) ? std::string(kSetsid) + " --wait " : std::string();
  // Raw input has no header, so format, size and rate must be stated here. The --wait keeps setsid
  // alive until ffmpeg ends and passes on its status, which Close relies on.
  const std::string command = session + Quote(ffmpeg_) +
                              " -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(width) +
                              "x" + std::to_string(height) + " -framerate " + std::to_string(fps) +
                              " -i - -an -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p " + Quote(videoTemp_);
  // A dying ffmpeg must not take the player with it: writes then fail instead.
  signal(SIGPIPE, SIG_IGN);
  pipe_ = popen(command.c_str(), "w");
  if (!pipe_) {
    std::fprintf(stderr, "demoplayer: cannot start %s\n", ffmpeg_.c_str());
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
  const uint32_t* out = scaled_->Pixels();
  size_t n = static_cast<size_t>(scaled_->Width()) * static_cast<size_t>(scaled_->Height());
  // With a 640 x 320 picture at (0, 80) in a 640-wide video, row 0 lands at word 80 * 640 = 51200.
  // The bars keep their black from Open.
  if (!framed_.empty()) {
    const size_t rowWords = static_cast<size_t>(scaled_->Width());
    for (int row = 0; row < scaled_->Height(); ++row)
      std::memcpy(framed_.data() + (placeY_ + static_cast<size_t>(row)) * videoWidth_ + placeX_,
                  scaled_->Pixels() + row * rowWords, rowWords * sizeof(uint32_t));
    out = framed_.data();
    n = framed_.size();
  }
  if (std::fwrite(out, sizeof(uint32_t), n, pipe_) != n) {
    std::fprintf(stderr, "demoplayer: ffmpeg stopped taking frames\n");
    failed_ = true;
    return false;
  }
  return true;
}

bool CVideoCapture::Close(const std::string& audioPath) {
  if (!pipe_) return false;
  // Closing the pipe is ffmpeg's end of input; pclose then waits until the file is finished, so
  // the second pass can read it.
  const int videoStatus = ExitStatus(pclose(pipe_));
  pipe_ = nullptr;
  bool ok = !failed_ && videoStatus == 0;
  if (!ok) {
    std::fprintf(stderr, "demoplayer: the video could not be encoded (ffmpeg status %d)\n", videoStatus);
  } else {
    const std::string sound =
        audioPath.empty() ? std::string() : " -i " + Quote(audioPath) + " -map 0:v -map 1:a -c:a aac -b:a 192k";
    // In a session of its own, Ctrl-C on the terminal reaches the player only,
    // which then ends the video properly.
    const std::string session = Executable(kSetsid) ? std::string(kSetsid) + " --wait " : std::string();
    const std::string command = session + Quote(ffmpeg_) + " -hide_banner -loglevel error -y -i " + Quote(videoTemp_) +
                                sound + " -c:v copy " + Quote(path_);
    const int status = ExitStatus(std::system(command.c_str()));
    if (status != 0) {
      std::fprintf(stderr, "demoplayer: ffmpeg could not join the music to the video (status %d)\n", status);
      ok = false;
    }
  }
  std::remove(videoTemp_.c_str());
  return ok;
}

/*
 * Brings a 512 x 256 frame into a locked back buffer whose pitch, counted in 32-bit words, may
 * differ from the frame's width. SetUp picks the mode and makes the device; after that each frame
 * goes through Target, the drawing and Present. Target and Present need the same pointer and pitch
 * and no SetFit between them, since both work out from mode and pitch whether the pixels are
 * already in place or must be copied. presentation_ is the layout in use, while screenMode_ keeps
 * the one the screen size gave, so that fitting can be undone.
 */
#include "app/frame_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bitmap_font.h"
#include "platform/display.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 256;
// First back-buffer row of the frame in direct mode. The frame fills rows 64 to 319, so the buffer
// needs at least 320 rows.
constexpr int kDirectRow = 64;

}  // namespace

CFramePresenter::CFramePresenter(bool showFps, bool bilinearStretch)
    : showFps_(showFps), bilinearStretch_(bilinearStretch) {}

CFramePresenter::~CFramePresenter() { Release(); }

// The surface may still point into a back buffer after Target, so it gets its own pixels back
// before it is destroyed. A second call finds stretch_ null and does nothing.
void CFramePresenter::Release() {
  if (!stretch_) return;
  stretch_->RestoreOwnPixels();
  stretch_.reset();
}

std::unique_ptr<CRenderDevice> CFramePresenter::SetUp(uint32_t screenWidth, uint32_t screenHeight, bool stretchToScreen,
                                                      bool fit) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  screenMode_ = ChoosePresentation(screenWidth, screenHeight, stretchToScreen);
  presentation_ = screenMode_;
  if (fit) SetFit(true);
  std::unique_ptr<CRenderDevice> device;
  // The choice goes by screenMode_, which SetFit leaves alone: on a direct-mode screen a run that
  // starts fitted still gets a device with external pixels.
  switch (screenMode_.mode) {
    case PresentationMode::kNone:
      // Without fit the device stays null, which tells the caller that the size is not supported.
      // With fit a plain device is enough, as its frame is copied.
      if (!fit) break;
      [[fallthrough]];
    case PresentationMode::kFit:
    case PresentationMode::kCentred:
      device = std::make_unique<CRenderDevice>(kFrameWidth, kFrameHeight);
      device->init();
      break;
    case PresentationMode::kStretched:
      stretch_ =
          std::make_unique<TKSurface>(static_cast<int>(screenWidth), static_cast<int>(presentation_.stretchHeight));
      device = std::make_unique<CRenderDevice>(kFrameWidth, kFrameHeight);
      device->init();
      break;
    case PresentationMode::kDirect:
      device = std::make_unique<CRenderDevice>(kFrameWidth, kFrameHeight);
      device->init();
      device->useExternalPixels();
      // Until the first frame points it at the back buffer, the device draws
      // into memory of its own size (guard row included).
      directFallback_.assign(static_cast<size_t>(kFrameWidth) * (kFrameHeight + 1) + 1, 0);
      // The buffer holds 512 x 257 + 1 = 131,585 words. It is filled only in SetUp, so this
      // pointer stays good when Target hands it out again.
      device->setPixels(directFallback_.data());
      break;
  }
  return device;
}

// Changes the layout only and keeps the device. False covers two cases: the state is already as
// asked, or the screen size has no mode of its own to go back to.
bool CFramePresenter::SetFit(bool fit) {
  if (fit == Fitted()) return false;
  if (!fit && screenMode_.mode == PresentationMode::kNone) return false;  // no other way to show it
  if (fit) {
    presentation_ = Presentation{};
    presentation_.mode = PresentationMode::kFit;
  } else {
    presentation_ = screenMode_;
  }
  return true;
}

// A fitted frame is copied one to one, so its back buffer is 512 x 256 whatever the screen; no
// scaling is done for it in this class.
void CFramePresenter::BackBufferSize(uint32_t* width, uint32_t* height) const {
  *width = Fitted() ? kFrameWidth : screenWidth_;
  *height = Fitted() ? kFrameHeight : screenHeight_;
}

// The pointers set here lead into the buffer as locked for this frame, so they have to be set
// again before each frame is drawn.
void CFramePresenter::Target(CRenderDevice& device, uint32_t* locked, int pitchWords) {
  switch (presentation_.mode) {
    case PresentationMode::kStretched:
      // The stretch lands in the back buffer when its rows follow each other
      // at the surface's width; otherwise in the surface, copied afterwards.
      if (pitchWords == stretch_->Width()) {
        // With width and pitch both 640, row r of the surface is row frameY + r of the back
        // buffer, and Present has nothing left to copy.
        stretch_->SetExternalPixels(locked + static_cast<size_t>(presentation_.frameY) * pitchWords);
      } else {
        // The surface starts from what the back buffer shows, so the pixels
        // the stretch leaves alone stay as they are there.
        stretch_->RestoreOwnPixels();
        const uint32_t* in = locked + static_cast<size_t>(presentation_.frameY) * pitchWords;
        // The shorter of the two row lengths, so that neither the surface's row nor the back
        // buffer's is overrun.
        const int words = std::min(stretch_->Width(), pitchWords);
        for (int row = 0; row < stretch_->Height(); ++row, in += pitchWords)
          std::memcpy(stretch_->Pixels() + static_cast<size_t>(row) * stretch_->Width(), in,
                      static_cast<size_t>(words) * sizeof(uint32_t));
      }
      break;
    case PresentationMode::kDirect:
      // Only a pitch of exactly 512 lets the device draw in place, starting at word 64 x 512 =
      // 32,768. With any other pitch it draws aside and Present copies the rows.
      if (pitchWords == kFrameWidth) {
        device.setPixels(locked + static_cast<size_t>(kDirectRow) * pitchWords);
      } else {
        device.setPixels(directFallback_.data());
      }
      break;
    case PresentationMode::kFit:
      // The frame is copied; a device made for the direct mode draws aside.
      if (screenMode_.mode == PresentationMode::kDirect) device.setPixels(directFallback_.data());
      break;
    case PresentationMode::kCentred:
    case PresentationMode::kNone:
      break;
  }
}

void CFramePresenter::Present(const CRenderDevice& device, uint32_t* locked, int pitchWords) {
  const uint32_t* frame = device.frame().Pixels();
  switch (presentation_.mode) {
    case PresentationMode::kFit:
    case PresentationMode::kCentred: {
      // The output advances by the pitch and the frame by 512 words, so whatever lies to the left
      // and right of the frame in a wider row is not touched.
      uint32_t* out = locked + static_cast<size_t>(presentation_.frameY) * pitchWords + presentation_.frameX;
      for (int row = 0; row < kFrameHeight; ++row, out += pitchWords)
        std::memcpy(out, frame + static_cast<size_t>(row) * kFrameWidth, kFrameWidth * sizeof(uint32_t));
      break;
    }
    case PresentationMode::kStretched: {
      // The division is done on integers before the cast: a surface 641 wide has its centre at
      // 320.0.
      const float cx = static_cast<float>(stretch_->Width() / 2);
      const float cy = static_cast<float>(stretch_->Height() / 2);
      if (bilinearStretch_)
        stretch_->StretchBilinear(frame, kFrameWidth, kFrameHeight, cx, cy, presentation_.zoomX, presentation_.zoomY);
      else
        stretch_->Stretch(frame, kFrameWidth, kFrameHeight, cx, cy, presentation_.zoomX, presentation_.zoomY);
      // The same test as in Target. Equal widths mean the stretch has just written into the back
      // buffer itself; otherwise it went to the surface's own pixels and is copied now.
      if (pitchWords != stretch_->Width()) {
        const int words = std::min(stretch_->Width(), pitchWords);
        uint32_t* out = locked + static_cast<size_t>(presentation_.frameY) * pitchWords;
        for (int row = 0; row < stretch_->Height(); ++row, out += pitchWords)
          std::memcpy(out, stretch_->Pixels() + static_cast<size_t>(row) * stretch_->Width(),
                      static_cast<size_t>(words) * sizeof(uint32_t));
      }
      break;
    }
    case PresentationMode::kDirect:
      // Needed only when Target sent the device aside; at a pitch of 512 the frame already stands
      // in the back buffer.
      if (pitchWords != kFrameWidth) {
        const int words = std::min(kFrameWidth, pitchWords);
        uint32_t* out = locked + static_cast<size_t>(kDirectRow) * pitchWords;
        for (int row = 0; row < kFrameHeight; ++row, out += pitchWords)
          std::memcpy(out, frame + static_cast<size_t>(row) * kFrameWidth,
                      static_cast<size_t>(words) * sizeof(uint32_t));
      }
      break;
    case PresentationMode::kNone:
      break;
  }
}

void CFramePresenter::DrawOverlay(CDisplay& display, float fps, float demoTime, const std::string& info,
                                  const std::string& message) const {
  int x = 0, y = 0;
  FpsOrigin(presentation_, &x, &y);
  if (showFps_) {
    char text[64];
    // 50 fps at demo time 12.34 reads "50.00fps - 12.3". snprintf cuts a longer text at 63
    // characters.
    std::snprintf(text, sizeof text, "%.2ffps - %.1f", static_cast<double>(fps), static_cast<double>(demoTime));
    display.DrawText(text, static_cast<float>(x), static_cast<float>(y + 10));
  }
  // One band below the frame-rate line, whether that is shown or not.
  if (showInfo_) display.DrawLabel(info.c_str(), x + kLabelMargin, y + 10 + kGlyphHeight + kLabelMargin);
  // Placed from the display's height and not from the frame's layout, so the message keeps to the
  // bottom in every mode.
  if (!message.empty())
    display.DrawLabel(message.c_str(), kLabelMargin, display.Height() - kGlyphHeight - 2 * kLabelMargin);
}

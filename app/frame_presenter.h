#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/presentation.h"

class CDisplay;
class CRenderDevice;
class TKSurface;

// How the finished 512 x 256 frame reaches the back buffer: the presentation
// mode for the screen, the frame copied, stretched or drawn in place, and the
// frame-rate line over it.
class CFramePresenter {
 public:
  CFramePresenter(bool showFps, bool bilinearStretch);
  ~CFramePresenter();
  CFramePresenter(const CFramePresenter&) = delete;
  CFramePresenter& operator=(const CFramePresenter&) = delete;

  // Chooses the mode for a W x H screen and makes the render device it
  // draws with; null for a screen size that is not supported. With fit the
  // frame is presented fitted from the start; a size that has no mode of
  // its own then stays fitted.
  std::unique_ptr<CRenderDevice> SetUp(uint32_t screenWidth, uint32_t screenHeight, bool stretchToScreen,
                                       bool fit = false);
  const Presentation& Layout() const { return presentation_; }

  // Between the fitted frame and the mode of the screen size; false when
  // nothing changed. The back buffer must then take BackBufferSize.
  bool SetFit(bool fit);
  bool Fitted() const { return presentation_.mode == PresentationMode::kFit; }
  // The frame's own size when fitted, the screen's otherwise.
  void BackBufferSize(uint32_t* width, uint32_t* height) const;

  // Before the frame is drawn: where the device (direct mode) or the stretch
  // (stretched mode) writes in the locked back buffer.
  void Target(CRenderDevice& device, uint32_t* locked, int pitchWords);
  // After the frame is drawn: the frame into the back buffer.
  void Present(const CRenderDevice& device, uint32_t* locked, int pitchWords);
  // The frame-rate line and the line that tells where the demo is, each when shown.
  // The frame-rate line is the original's (pure blue); the others are drawn
  // light on a dark band. message, when not empty, stands at the bottom.
  void DrawOverlay(CDisplay& display, float fps, float demoTime, const std::string& info,
                   const std::string& message) const;

  void ToggleFps() { showFps_ = !showFps_; }
  void ToggleInfo() { showInfo_ = !showInfo_; }
  bool ShowsInfo() const { return showInfo_; }
  void ToggleFilter() { bilinearStretch_ = !bilinearStretch_; }
  bool Bilinear() const { return bilinearStretch_; }
  // Lets go of the back buffer before the display goes away.
  void Release();

 private:
  bool showFps_;
  bool showInfo_ = false;
  bool bilinearStretch_;
  Presentation presentation_;  // the one in use
  Presentation screenMode_;    // the mode of the screen size
  uint32_t screenWidth_ = 0, screenHeight_ = 0;
  std::unique_ptr<TKSurface> stretch_;
  std::vector<uint32_t> directFallback_;  // direct mode on a back buffer of another pitch
};

/*
 * Composes a frame from at most one current part per visual layer and tears the demo down in a
 * fixed order. CDemoSoft::Render looks up the current parts and transition by index; a lone part
 * draws straight into the visual1 device, while two parts with a transition draw into separate
 * devices before being combined. The second device is created here with the frame size of the
 * first.
 */
#include "demo/demo.h"

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/render_profile.h"
#include "demo/synchro.h"
#include "demo/timer.h"
#include "render/render_device.h"
#include "sound/sound_manager.h"

namespace {

constexpr uint32_t kNoPartColour = 0x282828;

void RenderTimed(CPart* part, CRenderProfile* profile) {
  CProfileScope timing(profile, part);
  part->Render();
}

}  // namespace

CDemo::CDemo() = default;

CDemo::~CDemo() {
  visual2Device_ = nullptr;
  soundManager_.reset();
  visual1_.clear();
  visual2_.clear();
  transitions_.clear();
  musicParts_.clear();
  clock_.reset();
  // Only a demo on which RegisterClasses ran destroys the process-wide registry, once its own
  // parts and transitions are gone.
  if (registryOwner_) CClassRegistry::Destroy();
}

void CDemo::SetProfile(CRenderProfile* profile) {
  profile_ = profile;
  for (const auto& part : visual1_) part->SetProfile(profile);
  for (const auto& part : visual2_) part->SetProfile(profile);
}

CDemoSoft::CDemoSoft() = default;

CDemoSoft::~CDemoSoft() {
  // This body runs before ~CDemo, so the plain pointers are cleared before the device they name is
  // freed.
  visual2Device_ = nullptr;
  visual2Ref_ = nullptr;
  // The parts and transitions hold plain pointers to it; none of their
  // destructors draws, so the device can go first.
  ownedVisual2_.reset();
}

int CDemoSoft::FinishInit() {
  if (visual1Device_) visual1Device_->frame().BuildRadialTable();
  if (visual2Device_) visual2Device_->frame().BuildRadialTable();
  return kOk;
}

int CDemoSoft::Render() {
  if (!visual1Device_) return kFailed;
  CPart* first = currentVisual1_ >= 0 ? visual1_[static_cast<size_t>(currentVisual1_)].get() : nullptr;
  CPart* second = currentVisual2_ >= 0 ? visual2_[static_cast<size_t>(currentVisual2_)].get() : nullptr;
  CTransition* transition =
      currentTransition_ >= 0 ? transitions_[static_cast<size_t>(currentTransition_)].get() : nullptr;

  if (!first && !second) {
    visual1Device_->frame().Fill(kNoPartColour);
  } else if (!first || !second || !transition || !visual2Device_) {
    // One part alone, or both without a transition: visual2 is not drawn then.
    CPart* only = first ? first : second;
    only->Attach(visual1Device_);
    RenderTimed(only, profile_);
  } else {
    // The part that starts strictly earlier is the base picture.
    const bool firstIsBase = first->time.start < second->time.start;
    (firstIsBase ? first : second)->Attach(visual1Device_);
    (firstIsBase ? second : first)->Attach(visual2Device_);
    // With starts of 10 and 12 the first part draws into visual1 and the second into visual2; with
    // equal starts it is the other way round.
    RenderTimed(first, profile_);
    RenderTimed(second, profile_);
    CProfileScope transitionTiming(profile_, transition);
    // Both pictures are complete by now. Only visual1 is passed, since InitDevices gave the
    // transition both devices during loading.
    transition->Compose(visual1Device_);
  }
  visual1Device_->clearBorder();
  return kOk;
}

int CDemoSoft::SetVisual1Device() {
  visual1Ref_ = visual1Device_;
  return visual1Ref_ ? kOk : kFailed;
}

int CDemoSoft::AdoptVisual2Device() {
  visual2Ref_ = visual2Device_;
  return visual2Ref_ ? kOk : kFailed;
}

int CDemoSoft::CreatePart(std::unique_ptr<CPart>* part) {
  *part = std::make_unique<CPartSoft>();
  return kOk;
}

int CDemoSoft::CreateDefaultTransition(TransitionPtr* transition) {
  transition->reset(new CDefaultTransition());
  return kOk;
}

int CDemoSoft::CreateVisual2Device() {
  // Refused while a visual2 device is set: replacing an owned one would free it under the parts
  // and transitions that point to it.
  if (!visual1Device_ || visual2Device_) return kDeviceConflict;
  const CTexture& frame = visual1Device_->frame();
  ownedVisual2_ = std::make_unique<CRenderDevice>(frame.width, frame.height);
  ownedVisual2_->init();
  visual2Device_ = ownedVisual2_.get();
  visual2Ref_ = visual2Device_;
  return kOk;
}

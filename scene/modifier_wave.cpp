/*
 * Shifts points along the frame's y by a sine that fades with distance, running along z for a wave
 * and outwards from the y axis for a ripple. The type chosen at construction decides between them.
 * deformPoint relies on refresh having set the matrices, the width and the lower limits of decay
 * and wavelength.
 */
#include "scene/modifier_wave.h"

#include <algorithm>
#include <cmath>

#include "maths/exact_functions.h"

namespace {

enum WaveChunk : int32_t {
  kWaveFrameChunk = 1,
  kWaveTypeChunk = 2,
  kAmplitude1ControllerChunk = 3,
  kAmplitude2ControllerChunk = 4,
  kWavelengthControllerChunk = 5,
  kPhaseControllerChunk = 6,
  kDecayControllerChunk = 7,
  kAmplitude1Chunk = 8,
  kAmplitude2Chunk = 9,
  kWavelengthChunk = 10,
  kPhaseChunk = 11,
  kDecayChunk = 12,
};

constexpr float kSmallestDecay = 0.000001f;
constexpr float kStoredWavelengthForZero = 0.0001f;
constexpr float kDividingWavelengthForZero = 0.0000001f;

constexpr CParameterSlot kWaveSlots[] = {
    {"amplitude 1", 1.0f, kAmplitude1ControllerChunk, kAmplitude1Chunk},
    {"amplitude 2", 1.0f, kAmplitude2ControllerChunk, kAmplitude2Chunk},
    {"wavelength", 1.0f, kWavelengthControllerChunk, kWavelengthChunk},
    {"phase", 1.0f, kPhaseControllerChunk, kPhaseChunk},
    {"decay", 1.0f, kDecayControllerChunk, kDecayChunk},
};
constexpr CDeformLayout kWaveLayout = {kWaveFrameChunk, kWaveTypeChunk, kWaveSlots, 5};

}  // namespace

CModifierWave::CModifierWave(int32_t type) : CDeformModifier(type, 0, kWaveLayout), isWave_(type == kModifierWave) {}

int CModifierWave::init() {
  isWave_ = type_ == kModifierWave;
  return CDeformModifier::init();
}

const char* CModifierWave::kindName() const { return type_ == kModifierWave ? "wave" : "ripple"; }

int32_t CModifierWave::kindChunk() const { return type_ == kModifierWave ? kModifierWaveChunk : kModifierRippleChunk; }

void CModifierWave::refresh() {
  ComputeFrameMatrix();
  InverseAffine(inverseFrame_, frame_);
  width_ = boxMax_.x - boxMin_.x;
  float& decay = valueRef(kDecay);
  // Zero and negative decay are raised to the limit, since a negative one would make the envelope
  // grow with distance.
  if (decay <= kSmallestDecay) decay = kSmallestDecay;
  float& wavelength = valueRef(kWavelength);
  if (wavelength == 0.0f) wavelength = kStoredWavelengthForZero;
}

void CModifierWave::deformPoint(const CVector3& input, CVector3& output, int) {
  // Only the wave divides by the width; a ripple works on a flat box too.
  if (isWave_ && width_ == 0.0f) {
    output = input;
    return;
  }
  CVector3 p = TransformPoint(input, frame_);
  if (isWave_)
    DeformAsWave(p);
  else
    DeformAsRipple(p);
  output = TransformPoint(p, inverseFrame_);
}

// The factor is 1 at distance 0; decay 0.01 at distance 100 leaves about 0.37.
float CModifierWave::Envelope(float distance) const { return expf(-value(kDecay) * fabsf(distance)); }

float CModifierWave::WavelengthForDivision() const {
  const float wavelength = value(kWavelength);
  return wavelength == 0.0f ? kDividingWavelengthForZero : wavelength;
}

void CModifierWave::DeformAsWave(CVector3& p) const {
  // The amplitude passes from the first value at x = 0 to the second at half the width. At a
  // quarter of the width across is 0.5 and f is 0.25, so amplitudes 10 and 20 give 12.5.
  const float across = 2.0f * fabsf(p.x) / width_;
  const float f = across * across;
  const float amplitude = (1.0f - f) * value(kAmplitude1) + f * value(kAmplitude2);
  // The added 1 is a whole turn and leaves the sine the same. Raising the phase moves the crests
  // towards positive z when the wavelength is positive.
  const float phase = 1.0f - value(kPhase) + p.z / WavelengthForDivision();
  p.y = p.y + amplitude * Envelope(p.z) * exact::sinf(kTwoPi * phase);
}

void CModifierWave::DeformAsRipple(CVector3& p) const {
  const float amplitude1 = value(kAmplitude1);
  const float amplitude2 = value(kAmplitude2);
  const float length = sqrtf(p.LengthSquared());
  float amplitude = amplitude1;
  // Equal amplitudes need no direction, and at the origin there is none, so both cases keep the
  // first amplitude.
  if (amplitude1 != amplitude2 && length != 0.0f) {
    // Rounding can put x / ‖p‖ a hair outside ±1, where acos has no value.
    float g = exact::acosf(std::clamp(p.x / length, -1.0f, 1.0f)) * kInversePi;
    // Folding makes both directions of x equal: 135° gives g = 0.75, which becomes 0.25, the same
    // as 45°. Then s is 0.5 and k is 0.5, the mean of the amplitudes. Along x the first amplitude
    // holds, at right angles to it the second.
    if (g > 0.5f) g = 1.0f - g;
    const float s = 2.0f * g;
    const float k = s >= 1.0f ? 1.0f : s * s * (3.0f - 2.0f * s);
    amplitude = (1.0f - k) * amplitude1 + k * amplitude2;
  }
  const float r = sqrtf(p.x * p.x + p.z * p.z);
  // The phase is added here, so raising it moves the rings inwards when the wavelength is
  // positive.
  p.y = p.y + amplitude * Envelope(r) * exact::sinf(kTwoPi * (value(kPhase) + r / WavelengthForDivision()));
}

/*
 * Computes and evaluates orientation tracks of three sorts: TCB keys, held samples, and a rotation
 * driven by a float track. For TCB keys, ComputeTangents turns the steps to neighbouring keys into
 * logarithms, weights them by tension, continuity, bias and timing, and stores the results as
 * quaternions. Evaluate reads those stored tangents and spins, so ComputeTangents has to run again
 * after a key's value, time or TCB settings change.
 */
#include "maths/rotation_controller.h"

#include <cmath>

#include "maths/angles.h"
#include "maths/exact_functions.h"

namespace {

float Angle(const CQuaternion& q) { return QuatToAxisAngle(q).angle; }

CVector3 Axis(const CQuaternion& q) {
  const CAxisAngle a = QuatToAxisAngle(q);
  return CVector3(a.x, a.y, a.z);
}

// Logarithm of the step from `from` to `to` (a 3-vector, w = 0).
CVector3 StepLog(const CQuaternion& from, const CQuaternion& to, bool replaceFrom) {
  CQuaternion p = from;
  CQuaternion q = to;
  const float dot = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  if (dot < 0.0f) {
    CQuaternion& r = replaceFrom ? p : q;
    const float length = QuatLength(r);
    r = CQuaternion(-r.x / length, -r.y / length, -r.z / length, r.w / length);
  }
  // The step is expressed in p's own frame, so p · d gives q back.
  const CQuaternion d = QuatMultiply(QuatInverse(p), q);
  const float c = QuatCosAngle(p, q);
  const float r = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
  // For unit keys r and c are the sine and cosine of half the step's angle, and the result's
  // length is that half angle. A 90 degree step about y has r = c = 0.7071, so a = π/4 and the log
  // is (0, 0.785, 0). When c is 0 the quotient has no value, so its limit is used.
  float a = c == 0.0f ? kHalfPi : exact::atanf(r / c);
  if (r != 0.0f) a = a / r;
  return CVector3(d.x * a, d.y * a, d.z * a);
}

CQuaternion Exp(const CVector3& v) {
  const float length = sqrtf(v.LengthSquared());
  // A zero vector would give 0 / 0; a factor of 1 makes it the identity.
  const float factor = length == 0.0f ? 1.0f : exact::sinf(length) / length;
  return CQuaternion(v.x * factor, v.y * factor, v.z * factor, exact::cosf(length));
}

float TimeRatio(float numerator, float denominator) {
  // Keys sharing a time contribute nothing rather than dividing by zero.
  if (denominator == 0.0f) return 0.0f;
  return numerator / denominator;
}

}  // namespace

void CTCBRotationController::ComputeTangents() {
  const int n = KeyCount();
  for (int i = 0; i + 1 < n; ++i) {
    const float difference = fabsf(Angle(Key(i + 1)->value) - Angle(Key(i)->value));
    // The floor keeps whole turns only: a difference of 3.14 gives about 0.5 and so a spin of 0.
    // Spin belongs to the segment that starts at key i, so the last key's is not written.
    Key(i)->spin = difference == 0.0f ? 0.0f : floorf(difference * 0.15915494f);
  }
  // The calls below would index keys 0 and -1 of an empty track. A single key is fine: both its
  // steps are zero and its tangents equal its value.
  if (n == 0) return;
  for (int i = 1; i < n - 1; ++i) ComputeKeyTangents(i);
  ComputeKeyTangents(0);
  ComputeKeyTangents(n - 1);
}

// Reads only the values and times of the neighbours and writes only this key's tangents, so the
// order in which keys are processed does not matter.
void CTCBRotationController::ComputeKeyTangents(int i) {
  const int n = KeyCount();
  TCBRotationKey* key = Key(i);
  const CQuaternion& q = key->value;

  CVector3 incoming, outgoing;
  if (i > 0) {
    const CQuaternion& p = Key(i - 1)->value;
    if (fabsf(Angle(q) - Angle(p)) > 6.2831845f)
      incoming = Axis(q) * kHalfPi;
    else
      incoming = StepLog(p, q, true);
  }
  if (i + 1 < n) {
    const CQuaternion& next = Key(i + 1)->value;
    if (fabsf(Angle(next) - Angle(q)) > 6.2831845f)
      outgoing = Axis(next) * kHalfPi;
    else
      outgoing = StepLog(q, next, false);
  }
  // An end key has one neighbour, so the step it has stands in for the missing one.
  if (i == 0) incoming = outgoing;
  if (i == n - 1) outgoing = incoming;

  float fp = 1.0f, fn = 1.0f;
  if (i > 0 && i < n - 1) {
    const float previousTime = Key(i - 1)->time;
    const float nextTime = Key(i + 1)->time;
    const float dt = (nextTime - previousTime) * 0.5f;
    // Each factor compares one side's span with the average of the two. Times 0, 10 and 40 at the
    // middle key give dt = 20, fp = 0.5 and fn = 1.5; even spacing gives 1 and 1.
    fp = TimeRatio(key->time - previousTime, dt);
    fn = TimeRatio(nextTime - key->time, dt);
    const float k = fabsf(key->continuity);
    // Continuity of magnitude 1 cancels the timing correction, bringing both factors to 1; at 0
    // they stay as they are.
    fp = k + fp - k * fp;
    fn = k + fn - k * fn;
  }

  const float tm = (1.0f - key->tension) * 0.5f;
  const float bm = 1.0f - key->bias;
  const float cm = 1.0f - key->continuity;
  const float tmcm = tm * cm;
  const float tmcp = tm * (2.0f - cm);
  const float ksm = tmcm * (2.0f - bm) * fp;
  const float ksp = tmcp * bm * fp;
  const float kdm = tmcp * (2.0f - bm) * fn;
  const float kdp = tmcm * bm * fn;

  // With tension, continuity and bias 0 and even spacing all four weights are 0.5, and both
  // vectors come to (incoming - outgoing) / 4. Equal steps then cancel and the tangents coincide
  // with the key.
  const CVector3 vin = (incoming * kdm + outgoing * (kdp - 1.0f)) * 0.5f;
  const CVector3 vout = (incoming * (1.0f - ksm) - outgoing * ksp) * 0.5f;
  // The logs are in the key's own frame, hence the multiplication on the right.
  const CQuaternion in = QuatMultiply(q, Exp(vin));
  const CQuaternion out = QuatMultiply(q, Exp(vout));
  key->inTangent[0] = in.x;
  key->inTangent[1] = in.y;
  key->inTangent[2] = in.z;
  key->inTangent[3] = in.w;
  key->outTangent[0] = out.x;
  key->outTangent[1] = out.y;
  key->outTangent[2] = out.z;
  key->outTangent[3] = out.w;
}

CQuaternion CTCBRotationController::Evaluate(float t) const {
  return Interpolate(t, QuatIdentity(), [](const TCBRotationKey& k0, const TCBRotationKey& k1, float u) {
    const float e = Ease(u, k0.easeOut, k1.easeIn);
    const CQuaternion out0(k0.outTangent[0], k0.outTangent[1], k0.outTangent[2], k0.outTangent[3]);
    const CQuaternion in1(k1.inTangent[0], k1.inTangent[1], k1.inTangent[2], k1.inTangent[3]);
    const CQuaternion p = Slerp(k0.value, k1.value, e, k0.spin);
    const CQuaternion s = Slerp(out0, in1, e, k0.spin);
    // The weight is 0 at e = 0 and e = 1, so the curve passes through the keys, and peaks at 0.5
    // halfway, where the tangents pull most.
    return Slerp(p, s, 2.0f * e * (1.0f - e), 0.0f);
  });
}

CQuaternion CSampledRotationController::Evaluate(float t) const {
  return Interpolate(t, QuatIdentity(),
                     [](const SampledRotationKey& k0, const SampledRotationKey&, float) { return k0.value; });
}

int CFloatRotationController::SortKeys(int index) {
  CheckedSortIndex(index, 0);
  return 0;
}

void CFloatRotationController::ComputeTangents() {
  if (inner_) inner_->ComputeTangents();
}

// The track's type, not the chunk, picks the class of the inner track. Chunks with another id are
// closed unread, and a repeated one replaces the inner track.
int CFloatRotationController::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kFloatRotationChunk) {
      if (Type() == kControllerSampled)
        inner_ = std::make_unique<CSampledFloatController>();
      else
        inner_ = std::make_unique<CTCBFloatController>();
      inner_->Load(stream);
    }
    stream.CloseChunk();
  }
  return 0;
}

int CFloatRotationController::Save(FileSaver& saver) {
  // Without an inner track there is nothing to store: reading an empty
  // record back gives the same (0, 1, 0, 0).
  if (!inner_) return 0;
  // Load creates an inner track only on meeting this chunk, so the inner data has to sit inside
  // it.
  saver.FSBeginChunk(kFloatRotationChunk);
  inner_->Save(saver);
  saver.FSEndChunk();
  return 0;
}

CQuaternion CFloatRotationController::Evaluate(float t) const {
  // With y fixed at 1, f sets the angle 2·acos(f / √(1 + f²)): 0 is a half turn, also used without
  // an inner track, and 1 is 90 degrees.
  const float f = inner_ ? inner_->Evaluate(t) : 0.0f;
  return CQuaternion(0.0f, 1.0f, 0.0f, f);
}

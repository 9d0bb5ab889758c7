#include "render/setup_reach.h"

#include <algorithm>
#include <cmath>

#include "render/raster_setup.h"

namespace raster {
namespace {

// The truncations of the edge walk move x or a value off the line through
// the segment's end points by at most its rows plus three; the triangle's
// rows plus this bound it, far below a texel (2^16 on a 256-wide texture).
constexpr int64_t kEdgeSlack = 8;
// What the double sums below may lose, in value units (they stay below
// 2^34, so their error is far smaller).
constexpr double kSumSlack = 16.0;
constexpr int kWalked = 3;  // x and the two values; depth is not sampled
constexpr int64_t kInt32Max = 2147483647;

bool FitsInt32(int64_t v) { return v == static_cast<int32_t>(v); }

// Whether walking p -> q (p above) keeps x and the values on their line.
// A difference must fit 32 bits, and so must a one-row segment's
// short-form slope (delta * r) >> 14, r = trunc(2^30 / dy) <= 2^30 / dy:
// |delta| * 2^16 <= (2^31 - 2) * dy is enough. A longer segment's slope
// delta * 65536 / dy is smaller than delta (dy > 65536).
TK_ALWAYS_INLINE bool EdgeKeepsValues(const FixedVertex& p, const FixedVertex& q) {
  const int32_t height = Ceil16(q.y) - Ceil16(p.y);
  if (height <= 0) return true;  // never walked
  const int64_t delta[kWalked] = {static_cast<int64_t>(q.x) - p.x, static_cast<int64_t>(q.v[1]) - p.v[1],
                                  static_cast<int64_t>(q.v[2]) - p.v[2]};
  const int64_t dy = static_cast<int64_t>(q.y) - p.y;
  for (const int64_t d : delta) {
    if (!FitsInt32(d)) return false;
    if (height == 1 && (d < 0 ? -d : d) * 65536 > (kInt32Max - 1) * dy) return false;
  }
  return true;
}

}  // namespace

// The walker's left chain runs from the top vertex through index top - 1,
// the right one through top + 1; so the middle vertex is on one side and
// the long edge on the other. On each part above and below the middle the
// left edge's value and the row's width are linear in the row, and a run's
// pixel k, D = (xl + k) - left.x pixels right of the left edge
// (0 <= D < right.x - left.x), holds left.v + floor(D * g) with g the
// set-up's own gradient (the prestep and the span's steps add up to that,
// modulo 2^32). So the extremes lie at the top, the bottom and the middle
// row, at the left edge or a whole width right of it; the edge walk's
// slack widens them by edgeSlack, and each width by twice that.
bool StandardRunReach(const FixedVertex* t, ValueRange (&reach)[2]) {
  int top = 0, bottom = 0;
  for (int i = 1; i < 3; ++i) {
    if (t[i].y < t[top].y) top = i;
    if (t[i].y > t[bottom].y) bottom = i;
  }
  if (top == bottom) {  // no rows: nothing is drawn
    reach[0] = {t[0].v[1], t[0].v[1]};
    reach[1] = {t[0].v[2], t[0].v[2]};
    return true;
  }
  const int64_t edgeSlack = ((static_cast<int64_t>(t[bottom].y) - t[top].y) >> 16) + kEdgeSlack;
  for (int i = 0; i < 3; ++i) {
    const FixedVertex& a = t[i];
    const FixedVertex& b = t[(i + 1) % 3];
    if (!(a.y <= b.y ? EdgeKeepsValues(a, b) : EdgeKeepsValues(b, a))) return false;
  }
  int32_t gradient[3];
  PlaneGradients<3>(t, gradient);
  const int middle = 3 - top - bottom;
  const FixedVertex &T = t[top], &B = t[bottom], &M = t[middle];
  const bool middleOnLeft = (top + 2) % 3 == middle;
  // The long edge at the middle row.
  const double along =
      static_cast<double>(static_cast<int64_t>(M.y) - T.y) / static_cast<double>(static_cast<int64_t>(B.y) - T.y);
  const double longX = T.x + along * (static_cast<double>(B.x) - T.x);
  const double width = std::max(middleOnLeft ? longX - M.x : M.x - longX, 0.0) / 65536.0;  // pixels
  const double widthSlack = 2.0 * static_cast<double>(edgeSlack) / 65536.0;
  for (int k = 0; k < 2; ++k) {
    const int i = k + 1;
    const double longV = T.v[i] + along * (static_cast<double>(B.v[i]) - T.v[i]);
    const double leftV = middleOnLeft ? static_cast<double>(M.v[i]) : longV;
    const double g = gradient[i];
    const double across = leftV + width * g;
    const double low = std::min({static_cast<double>(T.v[i]), static_cast<double>(B.v[i]), leftV, across});
    const double high = std::max({static_cast<double>(T.v[i]), static_cast<double>(B.v[i]), leftV, across});
    const double slack = static_cast<double>(edgeSlack) + 2.0 + kSumSlack + widthSlack * std::fabs(g);
    // One past the truncation on each side: no call to floor or ceil.
    reach[k].low = static_cast<int64_t>(low - slack) - 1;
    reach[k].high = static_cast<int64_t>(high + slack) + 1;
  }
  return true;
}

}  // namespace raster

#pragma once

// Triangle set-up and edge walking. The walker's state lives in an object of
// each call, so set-ups of different devices never share anything.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/raster.h"

namespace raster {

// A triangle whose vertices fall outside the frame (a projection the clip
// planes should have prevented) would write outside the buffers: dropped.
inline bool InsideFrame(const CRenderDevice& d, const FixedVertex* t) {
  // A negative position compares above any size as unsigned.
  if (d.width < 0 || d.height < 0) return false;
  const uint32_t width = static_cast<uint32_t>(d.width), height = static_cast<uint32_t>(d.height);
  for (int i = 0; i < 3; ++i) {
    const uint32_t cx = static_cast<uint32_t>(Ceil16(t[i].x)), cy = static_cast<uint32_t>(Ceil16(t[i].y));
    if (cx > width || cy > height) return false;
  }
  return true;
}

// Draws the runs of one band of a sorted set by span.
void DrawBand(const CRenderDevice& device, SpanFn span, const BandSet& set, int band);
// Sorts a set's runs by band for DrawBand and notes in ready the bands it
// has runs in.
void SortBandSet(BandSet& set, int bands, SetReady& ready);
// Empties a set without drawing it.
void DropBandSet(BandSet& set);
// Room for twice the runs: a guard, as a set has room for any face it takes.
void GrowBandSet(BandSet& set);

// Edge walker over three fixed-point vertices. The left edge carries x and
// NL values (v[0..NL-1]), the right edge x and NR values.
template <int NL, int NR>
class EdgeWalker {
 public:
  static constexpr int kMax = NL > NR ? NL : NR;

  struct Edge {
    int end = 0;        // the vertex the current segment runs to
    int remaining = 0;  // scanlines left on the segment
    int32_t x = 0;      // 16.16
    int32_t dx = 0;     // 16.16 per scanline
    int32_t v[kMax > 0 ? kMax : 1] = {};
    int32_t dv[kMax > 0 ? kMax : 1] = {};
  };

  // t must stay alive while the walker runs (the set-up's own vertices).
  EdgeWalker(const FixedVertex* t, int32_t width) : vertex_(t), width_(width) {}

  // Calls scan(row, xl, count, left, right) for every scanline with count > 0.
  // Inlined into each set-up, with the edges in locals so their state stays
  // in registers from one scanline to the next.
  template <class Scan>
  TK_ALWAYS_INLINE void Walk(Scan&& scan) {
    int top = 0, bottom = 0;
    for (int i = 1; i < 3; ++i) {
      if (vertex_[i].y < vertex_[top].y) top = i;
      if (vertex_[i].y > vertex_[bottom].y) bottom = i;
    }
    if (top == bottom) return;
    Edge left, right;
    left.end = top;
    right.end = top;
    if (!NextSegment<NL, -1>(vertex_, bottom, left)) return;
    if (!NextSegment<NR, +1>(vertex_, bottom, right)) return;
    int32_t row = Ceil16(vertex_[top].y);
    for (;;) {
      // An edge of one row over a tiny height has a slope beyond 32 bits, so
      // its x may land anywhere: the run is kept inside the row.
      int32_t xl = Ceil16(left.x);
      int32_t xr = Ceil16(right.x);
      if (xl < 0) xl = 0;
      if (xr > width_) xr = width_;
      const int32_t count = xr - xl;
      if (count > 0) scan(row, xl, count, static_cast<const Edge&>(left), static_cast<const Edge&>(right));
      ++row;
      if (--left.remaining > 0) {
        Step<NL>(left);
      } else if (!NextSegment<NL, -1>(vertex_, bottom, left)) {
        return;
      }
      if (--right.remaining > 0) {
        Step<NR>(right);
      } else if (!NextSegment<NR, +1>(vertex_, bottom, right)) {
        return;
      }
    }
  }

 private:
  template <int N>
  static void Step(Edge& e) {
    e.x = WrapAdd(e.x, e.dx);
    TK_UNROLL for (int i = 0; i < N; ++i) e.v[i] = WrapAdd(e.v[i], e.dv[i]);
  }

  // Moves the edge to its next segment of positive height; false once it
  // reaches the bottom vertex.
  template <int N, int Direction>
  static TK_ALWAYS_INLINE bool NextSegment(const FixedVertex* vertex_, int bottom_, Edge& e) {
    while (e.end != bottom_) {
      const int from = e.end;
      const int to = Direction > 0 ? (from == 2 ? 0 : from + 1) : (from == 0 ? 2 : from - 1);
      e.end = to;
      const FixedVertex& p = vertex_[from];
      const FixedVertex& q = vertex_[to];
      const int32_t height = Ceil16(q.y) - Ceil16(p.y);
      if (height <= 0) continue;
      e.remaining = height;
      const int64_t dy = static_cast<int64_t>(q.y) - p.y;                       // 16.16
      const int64_t prestep = (static_cast<int64_t>(Ceil16(p.y)) << 16) - p.y;  // 0.16
      if (height > 1) {
        e.dx = Slope(WrapSub(q.x, p.x), dy);
        TK_UNROLL for (int i = 0; i < N; ++i) e.dv[i] = Slope(WrapSub(q.v[i], p.v[i]), dy);
      } else {
        const int64_t r = DivTrunc(int64_t{1} << 30, dy);
        e.dx = SlopeShort(WrapSub(q.x, p.x), r);
        TK_UNROLL for (int i = 0; i < N; ++i) e.dv[i] = SlopeShort(WrapSub(q.v[i], p.v[i]), r);
      }
      e.x = WrapAdd(p.x, static_cast<int32_t>((prestep * e.dx) >> 16));
      TK_UNROLL for (int i = 0; i < N; ++i) e.v[i] = WrapAdd(p.v[i], static_cast<int32_t>((prestep * e.dv[i]) >> 16));
      return true;
    }
    return false;
  }

  // (delta * 65536) / dy, 64-by-32-bit signed, truncating.
  static int32_t Slope(int32_t delta, int64_t dy) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(DivTrunc(static_cast<int64_t>(delta) * 65536, dy))));
  }
  // Height-1 form: (delta * (2^30 / dy)) >> 14.
  static int32_t SlopeShort(int32_t delta, int64_t r) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((static_cast<int64_t>(delta) * r) >> 14)));
  }

  const FixedVertex* vertex_;
  int32_t width_;
};

// The same test for float screen vertices.
inline bool InsideFrame(const CRenderDevice& d, const FloatVertex* t) {
  for (int i = 0; i < 3; ++i) {
    const float cx = ceilf(t[i].x), cy = ceilf(t[i].y);
    if (!(cx >= 0.0f && cx <= static_cast<float>(d.width) && cy >= 0.0f && cy <= static_cast<float>(d.height)))
      return false;
  }
  return true;
}

// The edge walk of EdgeWalker in floats for the floating-point perspective
// family: both edges carry x, w, u/z, v/z.
class FloatEdgeWalker {
 public:
  struct Edge {
    int end = 0;
    int remaining = 0;
    float x = 0.0f, w = 0.0f, uw = 0.0f, vw = 0.0f;
    float dx = 0.0f, dw = 0.0f, duw = 0.0f, dvw = 0.0f;
  };

  // t must stay alive while the walker runs.
  FloatEdgeWalker(const FloatVertex* t, int32_t width) : vertex_(t), width_(width) {}

  // Calls scan(row, xl, firstCentre, count, left, right) for every scanline
  // with count > 0; firstCentre is xl as a float.
  template <class Scan>
  TK_ALWAYS_INLINE void Walk(Scan&& scan) {
    int top = 0;
    bottom_ = 0;
    for (int i = 1; i < 3; ++i) {
      if (vertex_[i].y < vertex_[top].y) top = i;
      if (vertex_[i].y > vertex_[bottom_].y) bottom_ = i;
    }
    if (top == bottom_) return;
    Edge left, right;
    left.end = top;
    right.end = top;
    if (!NextSegment(left, -1) || !NextSegment(right, +1)) return;
    int row = static_cast<int>(ceilf(vertex_[top].y));
    for (;;) {
      // Runs stay inside the row whatever rounding did to the edges.
      const float firstCentre = std::max(ceilf(left.x), 0.0f);
      const int xl = static_cast<int>(firstCentre);
      const int count = static_cast<int>(std::min(ceilf(right.x), static_cast<float>(width_))) - xl;
      if (count > 0) scan(row, xl, firstCentre, count, static_cast<const Edge&>(left), static_cast<const Edge&>(right));
      ++row;
      if (--left.remaining > 0)
        Step(left);
      else if (!NextSegment(left, -1))
        return;
      if (--right.remaining > 0)
        Step(right);
      else if (!NextSegment(right, +1))
        return;
    }
  }

 private:
  static void Step(Edge& e) {
    e.x += e.dx;
    e.w += e.dw;
    e.uw += e.duw;
    e.vw += e.dvw;
  }

  // Moves the edge to its next segment of positive height; false once it
  // reaches the bottom vertex.
  bool NextSegment(Edge& e, int direction) const {
    while (e.end != bottom_) {
      const int from = e.end;
      const int to = (from + 3 + direction) % 3;
      e.end = to;
      const FloatVertex& p = vertex_[from];
      const FloatVertex& q = vertex_[to];
      const int height = static_cast<int>(ceilf(q.y)) - static_cast<int>(ceilf(p.y));
      if (height <= 0) continue;
      e.remaining = height;
      const float dy = q.y - p.y;
      e.dx = (q.x - p.x) / dy;
      e.dw = (q.w - p.w) / dy;
      e.duw = (q.uw - p.uw) / dy;
      e.dvw = (q.vw - p.vw) / dy;
      const float pre = ceilf(p.y) - p.y;
      e.x = p.x + pre * e.dx;
      e.w = p.w + pre * e.dw;
      e.uw = p.uw + pre * e.duw;
      e.vw = p.vw + pre * e.dvw;
      return true;
    }
    return false;
  }

  const FloatVertex* vertex_;
  int32_t width_;
  int bottom_ = 0;
};

// Per-triangle x gradients by the plane equation over P, Q, R:
// df/dx = (A k)(fP - fR) - (B k)(fQ - fR), A = Q.y - R.y, B = P.y - R.y,
// k = 65536 / (A (P.x - R.x) - (Q.x - R.x) B); truncated.
template <int N>
inline void PlaneGradients(const FixedVertex* t, int32_t* gradient) {
  const FixedVertex& P = t[0];
  const FixedVertex& Q = t[1];
  const FixedVertex& R = t[2];
  const float A = static_cast<float>(WrapSub(Q.y, R.y));
  const float B = static_cast<float>(WrapSub(P.y, R.y));
  const float k = 65536.0f / (A * static_cast<float>(WrapSub(P.x, R.x)) - static_cast<float>(WrapSub(Q.x, R.x)) * B);
  const float ak = A * k;
  const float bk = B * k;
  TK_UNROLL for (int i = 0; i < N; ++i) gradient[i] = TruncOrIndefinite(
      ak * static_cast<float>(WrapSub(P.v[i], R.v[i])) - bk * static_cast<float>(WrapSub(Q.v[i], R.v[i])));
}

// Horizontal prestep to the first pixel centre: start + (((xl << 16) - x) * g) >> 16.
inline int32_t Prestep(int32_t start, int32_t xl, int32_t x, int32_t gradient) {
  const int64_t sub = (static_cast<int64_t>(xl) << 16) - x;  // 0.16
  return WrapAdd(start, static_cast<int32_t>((sub * gradient) >> 16));
}

// The runs of a list's triangles, handed to the span function together in
// the order they were made (triangle by triangle, row by row), so the call
// and its set-up are paid once per batch, not per row or per triangle. The
// span works through the blocks in order, so every pixel sees the same
// writes in the same order as one call per run would give. A batch of one
// thread among several making set-ups together sends its runs to that
// thread's band set instead, for the list to draw in order.
class SpanBatch {
 public:
  static constexpr int kSize = 32;
  SpanBatch(const CRenderDevice& device, SpanFn span) : device_(device), span_(span) {}
  // Runs kept in set for the list to draw (DrawBand); such a batch
  // keeps its span function.
  SpanBatch(const CRenderDevice& device, SpanFn span, BandedRuns& runs, BandSet& set)
      : device_(device), span_(span), banded_(&runs), set_(&set) {}
  ~SpanBatch() { Flush(); }
  SpanBatch(const SpanBatch&) = delete;
  SpanBatch& operator=(const SpanBatch&) = delete;

  const CRenderDevice& device() const { return device_; }
  // Runs for another span function: the ones made so far are drawn first.
  void Use(SpanFn span) {
    if (span == span_) return;
    Flush();
    span_ = span;
  }

  // A set-up's view of the batch: Next is the block to fill for a row, Keep
  // adds it. The fill count lives in a local while the triangle's rows are
  // made, so the row loop does not go through memory for it. Keep also asks
  // for the lines of the run's first frame and depth words: the span runs a
  // few triangles later, so most of their fetch hides behind the set-ups.
  class Writer {
   public:
    explicit Writer(SpanBatch& batch) : batch_(batch), count_(batch.count_) {}
    ~Writer() { batch_.count_ = count_; }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    SpanBlock& Next(int32_t) { return batch_.blocks_[count_]; }
    void Keep() {
      const SpanBlock& b = batch_.blocks_[count_];
      Prefetch(b.frame);
      Prefetch(b.depth);
      if (++count_ == kSize) {
        batch_.count_ = count_;
        batch_.Flush();
        count_ = 0;
      }
    }

   private:
    SpanBatch& batch_;
    int count_;
  };

  // The same view for a batch that keeps its runs in a band set.
  class BandedWriter {
   public:
    explicit BandedWriter(SpanBatch& batch) : banded_(*batch.banded_), set_(*batch.set_) {}
    BandedWriter(const BandedWriter&) = delete;
    BandedWriter& operator=(const BandedWriter&) = delete;
    SpanBlock& Next(int32_t row) {
      band_ = banded_.bandOfRow[static_cast<size_t>(row)];
      const size_t at = static_cast<size_t>(set_.held);
      if (at == set_.made.size()) GrowBandSet(set_);
      return set_.made[at];
    }
    void Keep() {
      set_.bandOf[static_cast<size_t>(set_.held)] = band_;
      if (++set_.held >= set_.limit) set_.full = true;
    }

   private:
    BandedRuns& banded_;
    BandSet& set_;
    uint16_t band_ = 0;
  };

  // Calls make(out) with the batch's writer. The row loops are made once
  // for each kind, so the one-thread loop carries nothing of the bands.
  template <class Make>
  TK_ALWAYS_INLINE void Write(Make&& make) {
    if (set_) {
      BandedWriter out(*this);
      make(out);
    } else {
      Writer out(*this);
      make(out);
    }
  }

  void Flush() {
    if (set_) return;
    if (count_ > 0) span_(device_, blocks_, count_);
    count_ = 0;
  }

 private:
  static void Prefetch(const uint32_t* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
  }

  const CRenderDevice& device_;
  SpanFn span_;
  int count_ = 0;
  BandedRuns* banded_ = nullptr;
  BandSet* set_ = nullptr;
  SpanBlock blocks_[kSize];
};

struct AlwaysDraw {
  bool operator()(const SpanBlock&) const { return true; }
};

// The set-up of the flat, Gouraud, affine, modulated, bump and environment
// families: z and N values on the left edge, per-triangle gradients. Test
// may veto a scanline after its block is made.
template <int N, class Test = AlwaysDraw>
inline void SetupStandard(SpanBatch& batch, const FixedVertex* t, uint32_t colour, Test test = Test()) {
  const CRenderDevice& device = batch.device();
  if (!InsideFrame(device, t)) return;
  int32_t gradient[N + 1];
  PlaneGradients<N + 1>(t, gradient);
  uint32_t* frame = device.frame().pixels;
  uint32_t* depth = const_cast<uint32_t*>(device.depth());
  const size_t width = static_cast<size_t>(device.width);
  EdgeWalker<N + 1, 0> walker(t, device.width);
  batch.Write([&](auto& out) TK_INLINE_LAMBDA {
    walker.Walk([&](int32_t row, int32_t xl, int32_t count, const auto& left, const auto&) {
      SpanBlock& block = out.Next(row);
      const size_t offset = static_cast<size_t>(row) * width + static_cast<size_t>(xl);
      block.frame = frame + offset;
      block.depth = depth + offset;
      block.count = count;
      block.colour = colour;
      block.z = static_cast<uint32_t>(left.v[0]);
      block.dz = gradient[0];
      TK_UNROLL for (int i = 0; i < N; ++i) {
        block.value[i] = Prestep(left.v[i + 1], xl, left.x, gradient[i + 1]);
        block.step[i] = gradient[i + 1];
      }
      if (test(block)) out.Keep();
    });
  });
}

// One triangle drawn on its own.
template <int N, class Test = AlwaysDraw>
inline void SetupStandard(const CRenderDevice& device, const FixedVertex* t, SpanFn span, uint32_t colour,
                          Test test = Test()) {
  SpanBatch batch(device, span);
  SetupStandard<N>(batch, t, colour, test);
}

}  // namespace raster

/*
 * Replaces pairwise vertex comparison with hash lookups. The weld grid files each finite vertex
 * under the cell of its position: the map holds the newest index of a cell and a parallel array
 * links it to older ones. A search visits the few cells around the candidate and walks those
 * chains from newest to oldest. Exact position keys, single or in pairs, are hashed separately
 * from their bits.
 */
#include "scene/vertex_lookup.h"

#include <cmath>

namespace {

constexpr float kWeldTolerance = 0.00001f;
// Wide cells keep most candidates inside one; the margin of twice the
// tolerance covers the rounding of the float differences.
constexpr double kCellWidth = 0.0002;
constexpr double kSearchMargin = 2.0 * kWeldTolerance;
constexpr double kCellLimit = 4.0e18;

int64_t CellOf(double value) {
  // Floor, not truncation, keeps cells equally wide around zero: -0.00005 falls in cell -1, not in
  // cell 0.
  const double cell = std::floor(value / kCellWidth);
  // Converting a double outside the int64_t range is undefined, so far positions share the
  // outermost cell, where equal() still tells them apart.
  if (cell > kCellLimit) return static_cast<int64_t>(kCellLimit);
  if (cell < -kCellLimit) return static_cast<int64_t>(-kCellLimit);
  return static_cast<int64_t>(cell);
}

bool Finite(const WeldVertex& v) {
  return std::isfinite(v.position[0]) && std::isfinite(v.position[1]) && std::isfinite(v.position[2]);
}

size_t Mix(size_t seed, uint64_t value) {
  return seed ^ (std::hash<uint64_t>()(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

size_t CWeldGrid::CellHash::operator()(const Cell& c) const {
  return Mix(Mix(std::hash<int64_t>()(c.x), static_cast<uint64_t>(c.y)), static_cast<uint64_t>(c.z));
}

bool CWeldGrid::equal(const WeldVertex& a, const WeldVertex& b) const {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated <= so that a NaN difference counts as unequal.
    if (!(std::fabs(a.position[i] - b.position[i]) <= kWeldTolerance)) return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(a.normal[i] - b.normal[i]) <= kWeldTolerance)) return false;
  }
  if (compareUV_ && (a.u != b.u || a.v != b.v)) return false;
  if (compareColour_ && a.colour != b.colour) return false;
  return true;
}

int32_t CWeldGrid::findLast(const WeldVertex& candidate) const {
  // A non-finite position differs from everything (its difference is NaN).
  if (!Finite(candidate)) return -1;
  int64_t low[3], high[3];
  for (int i = 0; i < 3; ++i) {
    // At x = 0.00039 the search runs from 0.00037 to 0.00041, which is cells 1 and 2. Away from a
    // cell border low equals high.
    low[i] = CellOf(static_cast<double>(candidate.position[i]) - kSearchMargin);
    high[i] = CellOf(static_cast<double>(candidate.position[i]) + kSearchMargin);
  }
  // The best index carries over from cell to cell, so a later chain is followed only while it can
  // still beat it. Starting at -1 also makes the end of a chain stop the loop.
  int32_t best = -1;
  for (int64_t x = low[0]; x <= high[0]; ++x) {
    for (int64_t y = low[1]; y <= high[1]; ++y) {
      for (int64_t z = low[2]; z <= high[2]; ++z) {
        const auto found = newestInCell_.find(Cell{x, y, z});
        if (found == newestInCell_.end()) continue;
        // Newest first: the first equal one is the highest of its cell.
        for (int32_t i = found->second; i > best; i = previousInCell_[static_cast<size_t>(i)]) {
          if (equal(vertices_[static_cast<size_t>(i)], candidate)) {
            best = i;
            break;
          }
        }
      }
    }
  }
  return best;
}

void CWeldGrid::add(const WeldVertex& vertex) {
  const int32_t index = static_cast<int32_t>(vertices_.size());
  vertices_.push_back(vertex);
  // Both arrays grow even for a non-finite vertex, which keeps indices aligned; such a vertex
  // takes an index but enters no cell.
  previousInCell_.push_back(-1);
  if (!Finite(vertex)) return;
  const Cell cell{CellOf(vertex.position[0]), CellOf(vertex.position[1]), CellOf(vertex.position[2])};
  // When 4 and then 9 land in one cell, the map ends up holding 9, the link of 9 is 4 and the link
  // of 4 is -1.
  auto [slot, inserted] = newestInCell_.try_emplace(cell, index);
  if (!inserted) {
    previousInCell_.back() = slot->second;
    slot->second = index;
  }
}

bool MakePositionKey(const CVector3& p, PositionKey& key) {
  const float values[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    // A false return can leave the key partly written, so it must not be used then.
    if (std::isnan(values[i])) return false;
    const float value = values[i] == 0.0f ? 0.0f : values[i];
    std::memcpy(&key.bits[i], &value, sizeof(float));
  }
  return true;
}

size_t PositionKeyHash::operator()(const PositionKey& k) const {
  return Mix(Mix(std::hash<uint32_t>()(k.bits[0]), k.bits[1]), k.bits[2]);
}

// The pair is ordered: (a, b) and (b, a) are different keys.
size_t PositionPairHash::operator()(const std::pair<PositionKey, PositionKey>& k) const {
  return Mix(PositionKeyHash()(k.first), PositionKeyHash()(k.second));
}

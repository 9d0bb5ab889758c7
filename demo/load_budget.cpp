/*
 * Works out how much memory a demo needs before anything is created, and refuses it when the total
 * passes one limit. Check adds up devices, then music, then pictures, stopping at the first sum
 * that is too large. On success the total is kept in file-level counters, and Reserve and Release
 * then share out what is left of the limit. Check has to come before the reservations it should
 * count, because a successful one sets them back to zero.
 */
#include "demo/load_budget.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "core/error_log.h"
#include "demo/layer.h"
#include "demo/music_part.h"
#include "demo/param_value.h"
#include "render/render_device.h"
#include "demo/part.h"
#include "surface/image_format.h"

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

uint64_t g_limit = 0;      // 0: from the environment, else the default
// Zero until a Check succeeds, so until then Reserve can hand out the whole limit.
uint64_t g_demoShare = 0;  // the last successful Check's total
uint64_t g_reserved = 0;

// Rounded up: a total past the limit never reads as equal to it.
uint64_t MegabytesUp(uint64_t bytes) { return (bytes + kMegabyte - 1) / kMegabyte; }

// A null path, a file that stat cannot find and an empty file all count as 0 bytes, so a missing
// music file never fails the budget here.
uint64_t FileBytes(const char* path) {
  struct stat info {};
  return path && stat(path, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

uint64_t OwnDeviceLayers(const std::vector<std::unique_ptr<CPart>>& parts) {
  uint64_t count = 0;
  for (const auto& part : parts)
    for (const auto& layer : part->layers) count += layer->blendKind != kBlendNone ? 1 : 0;
  return count;
}

// Calls visit(name) for every file parameter of every effect of the parts.
template <class Visit>
void ForEachEffectFile(const std::vector<std::unique_ptr<CPart>>& parts, Visit visit) {
  // The kind test is what makes the cast to CStringValue valid, so it must stay ahead of it; empty
  // parameter slots are skipped.
  for (const auto& part : parts)
    for (const auto& layer : part->layers)
      for (const auto& effect : layer->effects)
        for (const auto& parameter : effect->parameters)
          if (parameter && parameter->kind == kParamFile) visit(static_cast<const CStringValue&>(*parameter).value);
}

}  // namespace

uint64_t CLoadBudget::Limit() {
  // A limit from SetLimit wins over the environment. Text that does not start with a number parses
  // as 0 and gives the default; "512" gives 536870912 bytes.
  if (g_limit) return g_limit;
  const char* text = std::getenv("TK_LOAD_BUDGET_MB");
  const uint64_t megabytes = text ? std::strtoull(text, nullptr, 10) : 0;
  return megabytes ? megabytes * kMegabyte : kDefaultLimitBytes;
}

void CLoadBudget::SetLimit(uint64_t bytes) { g_limit = bytes; }

uint64_t CLoadBudget::DeviceBytes(int width, int height) { return CRenderDevice::MemoryBytes(width, height); }

int CLoadBudget::Check(const std::vector<std::unique_ptr<CPart>>& visual1,
                       const std::vector<std::unique_ptr<CPart>>& visual2,
                       const std::vector<std::unique_ptr<CMusicPart>>& music, int width, int height) {
  const uint64_t limit = Limit();
  const uint64_t device = DeviceBytes(width, height);
  const uint64_t layers = OwnDeviceLayers(visual1) + OwnDeviceLayers(visual2);
  // The visual2 device, then one device per blending layer.
  const uint64_t deviceBytes = device * (layers + 1);
  if (deviceBytes > limit) {
    AddError(kFailed, FormatText("LibDemo : Cannot allocate the devices of %" PRIu64 " blending layers (%" PRIu64
                                 " MB, more than the %" PRIu64 " MB a demo may use)",
                                 layers, deviceBytes / kMegabyte, limit / kMegabyte));
    return kFailed;
  }
  uint64_t musicBytes = 0;
  for (const auto& part : music) musicBytes += FileBytes(part->Name());
  if (deviceBytes + musicBytes > limit) {
    AddError(kFailed, FormatText("LibDemo : Cannot allocate the music of %zu music parts (%" PRIu64
                                 " MB with the layers' devices, more than the %" PRIu64 " MB a demo may use)",
                                 music.size(), (deviceBytes + musicBytes) / kMegabyte, limit / kMegabyte));
    return kFailed;
  }
  uint64_t pictureBytes = 0;
  const int result = CheckPictures(visual1, visual2, deviceBytes + musicBytes, limit, &pictureBytes);
  // A failed check leaves the share and reservations of the last successful one in place.
  if (result == kOk) {
    g_demoShare = deviceBytes + musicBytes + pictureBytes;
    g_reserved = 0;
  }
  return result;
}

bool CLoadBudget::Reserve(uint64_t bytes) {
  // Comparing with what is left, rather than adding first, keeps a huge request from overflowing
  // the sum. With 10 bytes left, 10 is granted and 11 refused.
  if (bytes > Available()) return false;
  g_reserved += bytes;
  return true;
}

// Stops at zero, since the unsigned counter would wrap: releasing 50 with 30 reserved leaves 0.
void CLoadBudget::Release(uint64_t bytes) { g_reserved -= bytes < g_reserved ? bytes : g_reserved; }

uint64_t CLoadBudget::Available() {
  const uint64_t taken = g_demoShare + g_reserved;
  const uint64_t limit = Limit();
  // SetLimit can lower the limit below what is already taken; the subtraction would then wrap to a
  // huge value.
  return taken < limit ? limit - taken : 0;
}

uint64_t CLoadBudget::PictureBytes(const ImageSize& size) {
  // The cast comes first so the product is 64-bit: 65536 x 65536 gives 17179869184 bytes, where 32
  // bits would give 0.
  return static_cast<uint64_t>(size.width) * size.height * kPictureBytesPerPixel;
}

int CLoadBudget::CheckPictures(const std::vector<std::unique_ptr<CPart>>& visual1,
                               const std::vector<std::unique_ptr<CPart>>& visual2, uint64_t otherBytes, uint64_t limit,
                               uint64_t* total) {
  uint64_t pictureBytes = 0;
  int result = kOk;
  // After the first failure the remaining names return at once, so only one picture is logged and
  // no more headers are read.
  auto count = [&](const std::string& name) {
    ImageSize size;
    // Names of other files (a scene) are no picture: ReadImageSize refuses them.
    if (result != kOk || !ReadImageSize(name.c_str(), &size)) return;
    pictureBytes += PictureBytes(size);
    // A total exactly equal to the limit still fits.
    if (otherBytes + pictureBytes <= limit) return;
    AddError(kFailed, FormatText("LibDemo : Cannot allocate the picture %s (%u x %u): the pictures would take %" PRIu64
                                 " MB and the demo %" PRIu64 " MB, more than the %" PRIu64 " MB a demo may use",
                                 name.c_str(), size.width, size.height, MegabytesUp(pictureBytes),
                                 MegabytesUp(otherBytes + pictureBytes), limit / kMegabyte));
    result = kFailed;
  };
  ForEachEffectFile(visual1, count);
  ForEachEffectFile(visual2, count);
  *total = pictureBytes;
  return result;
}

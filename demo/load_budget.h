#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CPart;
class CMusicPart;
struct ImageSize;

// What loading a demo may allocate in total for its layers' own devices, its
// music and its effects' pictures, so that a short script cannot ask for more
// memory than the machine has: the total is worked out before anything is
// created.
// TK_LOAD_BUDGET_MB in the environment sets the limit (default 3 GB).
class CLoadBudget {
 public:
  static constexpr uint64_t kDefaultLimitBytes = uint64_t{3} << 30;
  // A loaded picture: one 0xAARRGGBB word a pixel.
  static constexpr uint64_t kPictureBytesPerPixel = 4;

  static uint64_t Limit();
  static void SetLimit(uint64_t bytes);  // for tests; 0 restores the default

  static uint64_t DeviceBytes(int width, int height);
  static uint64_t PictureBytes(const ImageSize& size);

  // kOk, or kFailed (logged, saying what would not fit) when the own devices
  // of every blending layer, the visual2 device, the music files and the
  // pictures pass the limit. A picture is every effect file parameter naming
  // an image (each effect loads its own copy), its size read from the header
  // of the file the effect will load; a file that cannot be opened or whose
  // header cannot be read is left to the effect to report.
  // On success the total becomes the demo's own share of the limit, and the
  // reservations below start afresh.
  static int Check(const std::vector<std::unique_ptr<CPart>>& visual1,
                   const std::vector<std::unique_ptr<CPart>>& visual2,
                   const std::vector<std::unique_ptr<CMusicPart>>& music, int width, int height);

  // What an effect will allocate once its file is read (a scene's projector
  // devices, textures and mesh arrays), reserved before it allocates and
  // given back when it lets the file go. False, reserving nothing, when the
  // demo's share and the reservations so far leave less than `bytes`.
  static bool Reserve(uint64_t bytes);
  static void Release(uint64_t bytes);
  // Bytes of the limit not taken by the demo's share and the reservations.
  static uint64_t Available();

 private:
  // Adds the pictures to otherBytes; names the one that passes the limit.
  static int CheckPictures(const std::vector<std::unique_ptr<CPart>>& visual1,
                           const std::vector<std::unique_ptr<CPart>>& visual2, uint64_t otherBytes, uint64_t limit,
                           uint64_t* pictureBytes);
};

#pragma once

// The preview sheet: one picture with a scene seen from several sides, as the
// player draws it, each view labelled, with the scene's name, counts and
// bounding box under them.

#include <string>
#include <vector>

struct PreviewOptions {
  int views = 0;  // how many of the views, in order; 0 for all
  // Of each view: the player's frame by default. The renderer draws into
  // frames whose sides are powers of two.
  int width = 512;
  int height = 256;
};

struct PreviewView {
  const char* label;
  bool ownCamera;  // the file's first camera instead of an orbit
  float yaw, pitch;
};

// Front, side, top, three-quarter, then the file's own camera when it has one.
std::vector<PreviewView> PreviewViews(bool fileHasCamera);

// Draws the sheet of the TKF file into a PNG. The caption lines in *caption;
// false with *error when the scene does not load or the picture cannot be
// written.
bool WritePreviewSheet(const std::string& tkfPath, const std::string& pngPath, const PreviewOptions& options,
                       std::vector<std::string>* caption, std::string* error);

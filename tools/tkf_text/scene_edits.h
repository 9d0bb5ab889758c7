#pragma once

// The edits a maker makes most, made on a scene's text form so that every
// other byte of the file stays as it was: a mesh's shadow flags, a
// material's colours and flags, a light's shadow density, colour and place.

#include <optional>
#include <string>
#include <vector>

#include "tools/tkf_text/text_json.h"

namespace tkf {

struct Rgb {
  float r, g, b;
};

struct Point3 {
  float x, y, z;
};

// "#RRGGBB" as three values from 0 to 1; false when it is not that.
bool ParseRgb(const std::string& text, Rgb* colour);
// "X,Y,Z"; false when it is not three numbers.
bool ParsePoint(const std::string& text, Point3* point);

struct MeshEdit {
  std::optional<int> casts, receives;
};

struct MaterialEdit {
  std::optional<int> twoSided, wireframe;
  std::optional<Rgb> ambient, diffuse, specular;
  std::optional<float> shininess, transparency;
};

struct LightEdit {
  std::optional<float> density;  // the intensity, which shadow lights take as their density
  std::optional<Rgb> colour;
  // Where the light stands: its matrix, and the position keys of the node
  // that poses it, shifted so that the first key lands there (in the space
  // of the node's parent).
  std::optional<Point3> position;
};

// Each edits the first object of that name and adds a line per changed value
// to `changes`; false with *error when there is no such object, or the file
// holds it in a form the edit cannot reach (kept as bytes).
bool EditMesh(Json& tree, const std::string& name, const MeshEdit& edit, std::vector<std::string>* changes,
              std::string* error);
bool EditMaterial(Json& tree, const std::string& name, const MaterialEdit& edit, std::vector<std::string>* changes,
                  std::string* error);
bool EditLight(Json& tree, const std::string& name, const LightEdit& edit, std::vector<std::string>* changes,
               std::string* error);

}  // namespace tkf

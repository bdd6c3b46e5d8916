// Building blocks for the windows' design tables.
#pragma once

#include <string>
#include <utility>

#include "toolkit/toolkit.hpp"

namespace tav::toolkit {

// A control of `kind` at its place, in twips, with the design's defaults for the rest.
inline ControlDesign makeControl(std::string name, ControlKind kind, int left, int top, int width, int height,
                                 std::string text, std::string description = {}) {
  ControlDesign d;
  d.name = std::move(name);
  d.kind = kind;
  d.left = left;
  d.top = top;
  d.width = width;
  d.height = height;
  d.text = std::move(text);
  d.description = std::move(description);
  return d;
}

}  // namespace tav::toolkit

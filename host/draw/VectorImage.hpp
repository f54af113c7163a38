#pragma once
// NewDisplay::VectorImage: a small picture made of shapes in a design box
// (icons): filled polygons, strokes and discs, each in one colour.
#include "host/draw/Color.hpp"

#include <vector>

namespace NewDisplay {

struct VectorShape {
    enum class Kind { Fill, Stroke, Disc };
    Kind kind = Kind::Fill;
    Gfx::Color color;
    double lineWidth = 1.0;     // Stroke
    std::vector<double> points; // x, y pairs (Fill, Stroke); Disc: centre x, y and radius
};

struct VectorImage {
    double width = 32.0; // the design box
    double height = 32.0;
    std::vector<VectorShape> shapes;
};

} // namespace NewDisplay

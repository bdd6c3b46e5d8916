// What the Results window draws for a row: its place on a Smith chart normalised to the
// Rm it was solved with, the text shown when the pointer rests on its marker, and where
// the markers' labels go.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "windows/analyzer/row_result.hpp"

namespace tav::results {

// The reflection coefficient of the row's Z against its own Rm; nothing for a row
// never evaluated, solved with an Rm that is not positive, or without a finite value.
std::optional<std::complex<double>> SmithPoint(const analyzer::RowResult& row);

// "Row 3", the frequency, R + jX and SWR, one per line, in the window's number forms.
std::string MarkerText(const analyzer::RowResult& row);

// What the charts leave out of `rows` (evaluated ones), one sentence per row, by row
// number: "Row 3: no frequency, on no plot. Row 5: no R and X to plot; not on the Smith
// chart." Empty when every row is on every chart.
std::string NotChartedNote(const std::vector<analyzer::RowResult>& rows);

// A rectangle in drawing units, y growing downwards.
struct Box {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool intersects(const Box& o) const {
    return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
  }
  bool contains(const Box& o) const {
    return o.left >= left && o.right() <= right() && o.top >= top && o.bottom() <= bottom();
  }
};

struct LabelPlace {
  Box box;
  bool leader = false;  // placed away from its marker: draw a line from the marker to it
};

// One place per label: label i, of size `sizes[i]` (only width and height are used), for
// the marker of radius `markerRadius` centred at `centres[i]`. No two labels overlap and
// no label covers a marker. Each goes to the first free place beside its marker (above
// right first, as a caption would), else further out with a leader line; inside `bounds`
// while there is room there. No label covers any of `keepClear` either (the chart's own
// texts).
std::vector<LabelPlace> PlaceLabels(const std::vector<std::complex<double>>& centres, const std::vector<Box>& sizes,
                                    double markerRadius, const Box& bounds, const std::vector<Box>& keepClear = {});

}  // namespace tav::results

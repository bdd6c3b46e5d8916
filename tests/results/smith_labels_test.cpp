// Where the Smith chart puts its row labels: never on one another, never on a marker.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "results/smith.hpp"

namespace tav::results {
namespace {

// Radius passed to PlaceLabels and used again in MarkerBox, so the squares tested here belong to
// the markers the placement was told about.
constexpr double kRadius = 5;
const Box kBounds{0, 0, 400, 400};
// Only the size counts: ExpectClear compares width and height with this box and takes the position
// from the placement.
const Box kLabel{0, 0, 9, 14};

std::vector<Box> Labels(std::size_t n) { return std::vector<Box>(n, kLabel); }

// The square around the round marker, a little stricter than the circle itself. A centre of (200,
// 200) gives left 195, top 195 and sides of 10.
Box MarkerBox(std::complex<double> c) { return {c.real() - kRadius, c.imag() - kRadius, 2 * kRadius, 2 * kRadius}; }

// Every label clear of every other label and of every marker; inside the bounds.
void ExpectClear(const std::vector<std::complex<double>>& centres, const std::vector<LabelPlace>& places) {
  // A wrong count returns from this helper only; the calling test goes on.
  ASSERT_EQ(places.size(), centres.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE("label " + std::to_string(i));
    EXPECT_EQ(places[i].box.width, kLabel.width);
    EXPECT_EQ(places[i].box.height, kLabel.height);
    EXPECT_TRUE(kBounds.contains(places[i].box));
    for (std::size_t j = 0; j < places.size(); ++j) {
      // A label always overlaps itself, so its own index is left out.
      if (j != i) {
        EXPECT_FALSE(places[i].box.intersects(places[j].box)) << "on label " << j;
      }
    }
    // No index is left out here: a label must also keep off its own marker.
    for (std::size_t j = 0; j < centres.size(); ++j) {
      EXPECT_FALSE(places[i].box.intersects(MarkerBox(centres[j]))) << "on marker " << j;
    }
  }
}

// The y axis runs downwards, so above means smaller y. With radius 5 and a gap of 1 the label
// starts at x = 206 and ends at y = 194.
TEST(PlaceLabels, AloneALabelSitsAboveRightOfItsMarkerWithoutALeader) {
  const std::vector<std::complex<double>> centres = {{200, 200}};
  const auto places = PlaceLabels(centres, Labels(1), kRadius, kBounds);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_FALSE(places[0].leader);
  EXPECT_EQ(places[0].box.left, 200 + kRadius + 1);
  EXPECT_EQ(places[0].box.bottom(), 200 - kRadius - 1);
}

// At (395, 3) the usual place above right would start at x = 401 and end at y = -3, outside the
// bounds, so another corner must be taken. At the bottom left, (2, 398), the usual place already
// points inwards.
TEST(PlaceLabels, AtTheEdgeALabelTurnsInwards) {
  struct Case {
    const char* what;
    std::complex<double> at;
  } cases[] = {{"top right", {395, 3}}, {"right", {398, 200}}, {"top", {200, 2}}, {"bottom left", {2, 398}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto places = PlaceLabels({c.at}, Labels(1), kRadius, kBounds);
    ExpectClear({c.at}, places);
    EXPECT_FALSE(places[0].leader) << "a corner beside the marker is free";
  }
}

// All eight marker squares coincide, so the space beside them runs out and some label must move
// off and get a leader. The first label in input order keeps a place at the marker.
TEST(PlaceLabels, MarkersAtOnePlaceGetLabelsApartWithLeadersForTheFarOnes) {
  // Four rows of one impedance: the markers lie on one another.
  const std::vector<std::complex<double>> centres(8, {200, 200});
  const auto places = PlaceLabels(centres, Labels(centres.size()), kRadius, kBounds);
  ExpectClear(centres, places);
  int leaders = 0;
  for (const auto& p : places) leaders += p.leader ? 1 : 0;
  EXPECT_GT(leaders, 0);
  EXPECT_FALSE(places[0].leader);
}

TEST(PlaceLabels, AClusterInARowAsOnTheRealAxis) {
  // Rows near a match: markers a few pixels apart along the axis, as five to eight were.
  std::vector<std::complex<double>> centres;
  // Centres at 180, 186, 192 and 198: squares 10 wide at steps of 6 overlap their neighbours by 4.
  for (int i = 0; i < 4; ++i) centres.emplace_back(180 + 6 * i, 200);
  centres.emplace_back(270, 40);
  ExpectClear(centres, PlaceLabels(centres, Labels(centres.size()), kRadius, kBounds));
}

TEST(PlaceLabels, RandomClustersNeverOverprint) {
  // The fixed seed repeats the same clusters on each run with one standard library. Another
  // library may turn the same generator output into other coordinates.
  std::mt19937 random(20240501);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Centres lie at most 12 from a middle between 20 and 380, so between 8 and 392. With radius 5
    // the marker squares stay inside the 400 by 400 bounds.
    std::uniform_real_distribution<double> spot(20, 380), near(-12, 12);
    std::uniform_int_distribution<int> count(1, 8);
    const std::complex<double> middle(spot(random), spot(random));
    std::vector<std::complex<double>> centres;
    const int n = count(random);
    for (int i = 0; i < n; ++i) centres.emplace_back(middle.real() + near(random), middle.imag() + near(random));
    ExpectClear(centres, PlaceLabels(centres, Labels(centres.size()), kRadius, kBounds));
  }
}

TEST(PlaceLabels, WithNoRoomLeftInsideLabelsGoOutsideButStillApart) {
  // At most four labels fit. The marker covers 10 to 20 both ways, leaving strips of 10 above and
  // below, too low for a height of 14. The strips left and right, 10 wide, hold two labels each.
  // Hence only the overlap between labels is checked here, not the bounds.
  const Box tiny{0, 0, 30, 30};
  const std::vector<std::complex<double>> centres(6, {15, 15});
  const auto places = PlaceLabels(centres, Labels(centres.size()), kRadius, tiny);
  ASSERT_EQ(places.size(), centres.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    for (std::size_t j = i + 1; j < places.size(); ++j) EXPECT_FALSE(places[i].box.intersects(places[j].box));
  }
}

TEST(NotChartedNote, NamesEachRowAChartLeavesOutAndWhy) {
  auto row = [](int n) {
    analyzer::RowResult r;
    r.evaluated = true;
    r.row = n;
    r.freq = 3.6;
    r.zmag = 51.4;
    r.r = 51.4;
    r.x = 0;
    r.swr = 1;
    r.rm = 51.4;
    return r;
  };
  const double nan = std::nan("");
  struct Case {
    const char* what;
    void (*change)(analyzer::RowResult&);
    std::string note;
  } cases[] = {
      {"on every chart", [](analyzer::RowResult&) {}, ""},
      {"no frequency", [](analyzer::RowResult& r) { r.freq = std::nan(""); }, "Row 4: no frequency, on no plot."},
      {"no reactance", [](analyzer::RowResult& r) { r.x = std::nan(""); },
       "Row 4: no X to plot; not on the Smith chart."},
      {"an SWR the logarithmic axis cannot show", [](analyzer::RowResult& r) { r.swr = 0; }, "Row 4: no SWR to plot."},
      {"no Rm to normalise to", [](analyzer::RowResult& r) { r.rm = 0; }, "Row 4: not on the Smith chart."},
      {"nothing at all", [](analyzer::RowResult& r) { r.zmag = r.r = r.x = r.swr = std::nan(""); },
       "Row 4: no |Z|, R, X and SWR to plot; not on the Smith chart."},
  };
  for (const Case& c : cases) {
    analyzer::RowResult r = row(4);
    c.change(r);
    EXPECT_EQ(NotChartedNote({row(1), r}), c.note) << c.what;
  }
  // By row number, one sentence each; rows never evaluated are none of its business.
  analyzer::RowResult a = row(7), b = row(2), never = row(5);
  a.freq = b.freq = never.freq = nan;
  never.evaluated = false;
  EXPECT_EQ(NotChartedNote({a, never, b}), "Row 2: no frequency, on no plot. Row 7: no frequency, on no plot.");
}

}  // namespace
}  // namespace tav::results

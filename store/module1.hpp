// The program's shared module: the solver's globals and the six calibration slots.
// One exists per run, owned by the program object and handed to every window by
// reference; a test makes its own.
#pragma once

#include <array>
#include <string_view>

namespace tav::store {

// Indices 0 to 10; index k is row or slot k. Slot 0 is the empty slot, 7 to 10 unused.
using SlotArray = std::array<double, 11>;

inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 6;

struct Module1 {
  double Rline = 0;  // meter (line) resistance Rm, ohms
  double Req = 0;    // detectors' equivalent resistance, ohms
  SlotArray RowCos{};

  // The slot table: 22 parallel arrays, one element per slot.
  SlotArray CalR1{}, CalR2{}, CalR3{}, CalR4{};
  SlotArray CalVrv1{}, CalVrv2{}, CalVrv3{}, CalVrv4{};
  SlotArray CalVrm1{}, CalVrm2{}, CalVrm3{}, CalVrm4{};
  SlotArray CalVz1{}, CalVz2{}, CalVz3{}, CalVz4{};
  SlotArray CalReq{}, CalK1{}, CalK2{}, CalK3{};
  SlotArray CalVsg{}, CalMHz{};
};

struct SlotArrayRef {
  std::string_view name;
  SlotArray Module1::*array;
};

// The 22 arrays in the order of the state file (lines 43 to 64).
inline constexpr std::array<SlotArrayRef, 22> kStateFileSlotOrder{{
    {"CalVsg", &Module1::CalVsg},   {"CalMHz", &Module1::CalMHz},   {"CalReq", &Module1::CalReq},
    {"CalK1", &Module1::CalK1},     {"CalK2", &Module1::CalK2},     {"CalK3", &Module1::CalK3},
    {"CalR1", &Module1::CalR1},     {"CalR2", &Module1::CalR2},     {"CalR3", &Module1::CalR3},
    {"CalR4", &Module1::CalR4},     {"CalVrv1", &Module1::CalVrv1}, {"CalVrv2", &Module1::CalVrv2},
    {"CalVrv3", &Module1::CalVrv3}, {"CalVrv4", &Module1::CalVrv4}, {"CalVrm1", &Module1::CalVrm1},
    {"CalVrm2", &Module1::CalVrm2}, {"CalVrm3", &Module1::CalVrm3}, {"CalVrm4", &Module1::CalVrm4},
    {"CalVz1", &Module1::CalVz1},   {"CalVz2", &Module1::CalVz2},   {"CalVz3", &Module1::CalVz3},
    {"CalVz4", &Module1::CalVz4},
}};

}  // namespace tav::store

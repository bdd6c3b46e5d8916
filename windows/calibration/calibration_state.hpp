// The calibration window's instance variables, in declaration order. One set exists
// per run; closing the window keeps them.
#pragma once

#include <cstdint>

namespace tav::calibration {

struct CalibrationState {
  std::int16_t SlotNumber = 0;
  std::int16_t StepIndex = 0;
  std::int16_t PassIndex = 0;
  double Pi = 0;
  double Vrv = 0;
  double Vrm = 0;
  double Vz = 0;
  double Isat = 0;
  double Zmag = 0;
  double RefZ1 = 0;
  double RefZ2 = 0;
  double RefZ3 = 0;
  double RefZ4 = 0;
  double AngZ = 0;
  double RefAng1 = 0;
  double RefAng2 = 0;
  double RefAng3 = 0;
  double RefAng4 = 0;
  double Cosine = 0;
  double CosFolded = 0;
  double RefCos1 = 0;
  double RefCos2 = 0;
  double RefCos3 = 0;
  double RefCos4 = 0;
  double RefReq = 0;
  double K1 = 0;
  double K2 = 0;
  double K3 = 0;
  double TotalError = 0;
  double LastError = 0;
  double BestError = 0;
  double RefR1 = 0;
  double RefR2 = 0;
  double RefR3 = 0;
  double RefR4 = 0;
  double CosWeight = 0;
};

}  // namespace tav::calibration

// The analyzer window's instance variables, in declaration order. They outlive the
// window's controls: closing the window keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tav::analyzer {

using RowArray = std::array<double, 11>;  // index r is row r (1 to 8)

struct AnalyzerState {
  std::string StatePath;
  std::int16_t StateFileNo = 0;
  double Pi = 0;
  std::int32_t RowIndex = 0;
  std::int32_t CalibNumber = 0;
  std::int32_t StepIndex = 0;
  std::int32_t PassIndex = 0;
  float AngleFolded = 0;
  RowArray Freq{};
  RowArray Zmag{};
  RowArray Rpart{};
  RowArray Xpart{};
  double Ls = 0;
  double Cs = 0;
  double Cp = 0;
  double Rp = 0;
  double D = 0;
  double Q = 0;
  double Rho = 0;
  double SWR = 0;
  RowArray AngZ{};
  double Vz = 0;
  double Vs = 0;
  double Vrm = 0;
  double Vrv = 0;
  double Isat = 0;
  double Kv1 = 0;
  double Kv2 = 0;
  double Kv3 = 0;
  double Vos1 = 0;
  double Vos2 = 0;
  double Vos3 = 0;
  double TotalError = 0;
  double BestError = 0;
  double CosWeight = 0;
  double RefR1 = 0;
  double RefR2 = 0;
  double RefR3 = 0;
  double RefR4 = 0;
};

}  // namespace tav::analyzer

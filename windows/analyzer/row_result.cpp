#include "windows/analyzer/row_result.hpp"

#include "engine/row_display.hpp"

namespace tav::analyzer {

RowResult RowResultOf(const RowEvaluation& e, engine::RowMode mode) {
  const engine::ImpedanceResult& x = e.result;
  const engine::ShownValues shown = engine::ShownValuesOf(x, mode);
  RowResult out;
  out.evaluated = true;
  out.row = e.row;
  out.mode = mode;
  out.freq = e.freq;
  out.vrv = e.vrv;
  out.vrm = e.vrm;
  out.vz = e.vz;
  out.zmag = x.zmag;
  out.angZ = shown.angZ;
  out.r = x.r;
  out.x = shown.x;
  out.rsOrRp = shown.rsOrRp;
  out.ls = x.ls;
  out.q = x.q;
  out.cs = x.cs;
  out.d = x.d;
  out.cp = x.cp;
  out.rp = x.rp;
  out.rho = x.rho;
  out.swr = x.swr;
  out.folded = x.folded;
  out.clamped = x.clamped;
  out.rm = e.rline;
  out.req = e.parameters.req;
  out.k1 = e.parameters.kv1;
  out.k2 = e.parameters.kv2;
  out.k3 = e.parameters.kv3;
  return out;
}

}  // namespace tav::analyzer

/*
 * Shows values the window already holds: ReadStateFile opens no file but formats what is in
 * module1_ and state_ and puts it into the text boxes, so both must be filled before it is called.
 */
#include "analyzer/analyzer_window.hpp"
#include "engine/number_text.hpp"

namespace tav::analyzer {

using engine::FormatNumber;

void AnalyzerWindow::ReadStateFile() {
  rline_->setText(FormatNumber(module1_.Rline));
  reqTxt_->setText(FormatNumber(module1_.Req));
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    // state_ has one Vz, one Vrm and one Vrv, so each row gets the same three readings; only Freq
    // is indexed by row.
    row.vz->setText(FormatNumber(state_.Vz, "####.###0"));
    row.vrm->setText(FormatNumber(state_.Vrm, "####.###0"));
    row.vrv->setText(FormatNumber(state_.Vrv, "####.###0"));
  }
  kv1Txt_->setText(FormatNumber(state_.Kv1));
  kv2Txt_->setText(FormatNumber(state_.Kv2));
  kv3Txt_->setText(FormatNumber(state_.Kv3));
  vos1Txt_->setText(FormatNumber(state_.Vos1));
  vos2Txt_->setText(FormatNumber(state_.Vos2));
  vos3Txt_->setText(FormatNumber(state_.Vos3));
  vs1Txt_->setText(FormatNumber(state_.Vs, "####.###0"));
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const auto r = static_cast<std::size_t>(i);
    rows_[r].freq->setText(FormatNumber(state_.Freq[r], "####.##0"));
  }
}

void AnalyzerWindow::WriteStateFile() {}

}  // namespace tav::analyzer

// The Options window: a choice of divider tap that nothing in the program reads.
#pragma once

#include "toolkit/toolkit.hpp"

namespace tav::frame {

class OptionForm {
 public:
  OptionForm();
  OptionForm(const OptionForm&) = delete;
  OptionForm& operator=(const OptionForm&) = delete;

  toolkit::Form& form() { return form_; }
  const toolkit::Form& form() const { return form_; }

  static toolkit::FormDesign Design();

 private:
  void Form_Load() {}
  void Command1_Click() { form_.close(); }

  toolkit::Form form_;
};

}  // namespace tav::frame

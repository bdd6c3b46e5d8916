#include "windows/frame/about_box.hpp"

namespace tav::frame {

std::string AboutMessage() {
  std::string message = " Version 1.0   ";
  message += kAboutRights;
  message += "\r\n      ";
  message += kAboutCredit;
  return message;
}

}  // namespace tav::frame

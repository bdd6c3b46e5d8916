/*
 * Joins version, rights notice and credit into one string, with a CR LF between its two lines.
 */
#include "windows/frame/about_box.hpp"

#include "tavrelle/version.hpp"

namespace tav::frame {

std::string AboutMessage() {
  std::string message = " Version ";
  message += kVersionShort;
  message += "   ";
  message += kAboutRights;
  message += "\r\n      ";
  message += kAboutCredit;
  return message;
}

}  // namespace tav::frame

// What tavrelle-meter-helper writes on its standard output: one message a line, its
// fields separated by tabs.
//   driver  NAME  DESCRIPTION          (for "drivers", one per multimeter driver)
//   device  METER-TEXT  DESCRIPTION    (for "scan", one per device found)
//   sample  VALUE  UNIT  PROBLEM       (for "read": VALUE the float's shortest text, "inf"
//                                       for an overload; PROBLEM empty for DC volts,
//                                       else "measures AC volts" and the like)
//   fail    KIND  DETAIL               (then it exits)
//   end                                (a list is complete)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav::meters::helper {

// Why the helper gave up.
inline constexpr std::string_view kNoDevice = "nodevice";            // DETAIL: the connection
inline constexpr std::string_view kSerialPermission = "serialperm";  // DETAIL: the port
inline constexpr std::string_view kUsbPermission = "usbperm";
inline constexpr std::string_view kUnknownDriver = "driver";  // DETAIL: the driver's name
inline constexpr std::string_view kNotMultimeter = "notdmm";
inline constexpr std::string_view kBadOption = "option";  // DETAIL: what is wrong
inline constexpr std::string_view kLost = "lost";         // the meter went away
inline constexpr std::string_view kOther = "other";       // DETAIL: libsigrok's words

// One line, without its line end; tabs and line ends inside a field become spaces.
std::string Line(const std::vector<std::string_view>& fields);
std::vector<std::string> Fields(std::string_view line);

}  // namespace tav::meters::helper

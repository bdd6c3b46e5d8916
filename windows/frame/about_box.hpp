// The About box: its title and its two-line message. Showing it, modal with one OK
// button and no icon, is the renderer's part.
#pragma once

#include <string>
#include <string_view>

namespace tav::frame {

inline constexpr std::string_view kAboutTitle = "Tavrelle";
inline constexpr std::string_view kAboutRights = "Copyright (C) 2026 the Tavrelle authors, GPL-3.0-or-later";
inline constexpr std::string_view kAboutCredit = "Written by the Tavrelle developers";

// " Version " and the major.minor version, three spaces and the rights notice; CR LF; six spaces and the credit.
std::string AboutMessage();

}  // namespace tav::frame

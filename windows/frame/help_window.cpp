#include "windows/frame/help_window.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "toolkit/design.hpp"

namespace tav::frame {

namespace {

// Length of the UTF-8 sequence starting at bytes[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are refused).
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string HelpBytesToText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

std::string ReadHelpText(const std::filesystem::path& file) {
  // A directory or a pipe under the help file's name would fail or block the read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::string(kNoHelpText);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string(kNoHelpText);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::string(kNoHelpText);
  return HelpBytesToText(bytes);
}

std::vector<std::filesystem::path> HelpFilePlaces(const std::filesystem::path& executableDir) {
  return {
      (executableDir / kHelpFileName).lexically_normal(),
      (executableDir / TAVRELLE_DATA_DIR_FROM_BIN / kHelpFileName).lexically_normal(),
  };
}

std::filesystem::path FindHelpFile(const std::filesystem::path& executableDir) {
  const std::vector<std::filesystem::path> places = HelpFilePlaces(executableDir);
  for (const auto& place : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) return place;
  }
  return places.front();
}

std::string NoHelpText(const std::vector<std::filesystem::path>& places) {
  std::string text(kNoHelpText);
  if (places.empty()) return text;
  text += "\n\nLooked for:";
  for (const auto& place : places) text += "\n  " + place.string();
  return text + "\n";
}

Help::Help(std::filesystem::path directory) : directory_(std::move(directory)), form_(Design()) {
  form_.onLoad = [this] { Form_Load(); };
  form_.onKey = [this](toolkit::Key key, toolkit::Control*) {
    if (key != toolkit::Key::Escape && key != toolkit::Key::CtrlW) return false;
    form_.close();
    return true;
  };
}

toolkit::FormDesign Help::Design() {
  // The box fills the client area and scrolls, so a help file of any length can be read;
  // a fixed-pitch font keeps the file's columns lined up.
  constexpr int kWidth = 10200;
  constexpr int kHeight = 7200;
  toolkit::FormDesign d;
  d.name = "Help";
  d.caption = "Help";
  d.clientWidth = kWidth;
  d.clientHeight = kHeight;
  d.description = "Help: the program's help text";

  toolkit::ControlDesign text =
      toolkit::makeControl("Text1", toolkit::ControlKind::TextBox, 0, 0, kWidth, kHeight, "Text1", "help text");
  text.back = toolkit::Color::system(toolkit::SystemColor::WindowBackground);
  text.font = toolkit::Font{"Monospace", 10.0, false, false, false};
  text.border = toolkit::Border::Standard;
  text.multiline = true;
  text.fillsWindow = true;
  d.controls.push_back(std::move(text));
  return d;
}

std::filesystem::path Help::helpFile() const {
  for (const auto& place : places_) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) return place;
  }
  return places_.empty() ? directory_ / kHelpFileName : places_.front();
}

void Help::Form_Load() {
  std::string text = ReadHelpText(helpFile());
  if (text == kNoHelpText) text = NoHelpText(places_);
  form_.get<toolkit::TextBox>("Text1").setText(std::move(text));
}

}  // namespace tav::frame

// A small JSON writer for tavrelle-cli's output: objects and arrays built in order,
// numbers in their shortest round-trip form, non-finite numbers as null.
#pragma once

#include <string>
#include <string_view>

namespace tav::cli {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(double number);
  JsonWriter& value(int number);
  JsonWriter& value(bool truth);
  JsonWriter& null();

  const std::string& str() const { return out_; }

 private:
  void separate();
  std::string out_;
  bool needComma_ = false;
};

std::string JsonString(std::string_view text);
std::string JsonNumber(double number);
// The same, appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, double number);

}  // namespace tav::cli

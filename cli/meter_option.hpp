// The meter model of `--meter G,O`, and the uncertainty members it adds to a row's JSON.
#pragma once

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "cli/json.hpp"
#include "metrology/meter_model.hpp"
#include "metrology/row_uncertainty.hpp"

namespace tav::cli {

// "G,O": the gain error in percent and the offset in volts, two plain numbers, neither
// negative. A usage error for anything else.
metrology::MeterModel ParseMeter(const std::string& text);

// The meter model of the parsed `--meter`, or none when it was not given.
std::optional<metrology::MeterModel> MeterOption(const ParsedArgs& parsed);

// "uncertainty": {"Z": [lo, hi], "AngZ": [lo, hi], ... "RO": [lo, hi]} with a pair for each
// numeric cell, "illConditioned": true|false and "undetermined": [the keys of such cells],
// as members of the object being written. A row without readings has "uncertainty": null.
void WriteUncertaintyMembers(JsonWriter& json, const std::optional<metrology::RowUncertainty>& u);

}  // namespace tav::cli

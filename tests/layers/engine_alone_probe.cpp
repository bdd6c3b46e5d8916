// Compiled with the engine's include root and the standard library only.
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "engine/row_display.hpp"
#include "engine/row_mode.hpp"

int ProbeEngineAlone() { return static_cast<int>(tav::engine::ParseNumber("1")); }

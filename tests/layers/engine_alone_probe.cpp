// Compiled with the engine's include root and the standard library only.
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"

int ProbeEngineAlone() { return static_cast<int>(tav::engine::ParseNumber("1")); }

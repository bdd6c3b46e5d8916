// An engine source that reaches up into a window: this must not compile.
#include "engine/number_text.hpp"
#include "windows/analyzer/analyzer_window.hpp"

int ProbeUpwardInclude() { return 0; }

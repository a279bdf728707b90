// The one translation unit that compiles the TOML reader's implementation.
#define TOML_IMPLEMENTATION
#include "config/toml_library.hpp"

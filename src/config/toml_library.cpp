// The one translation unit that compiles the TOML reader's implementation.
#define TOML_IMPLEMENTATION
// Values nested deeper than this are refused by the library. The depth check
// before parsing (toml_depth.hpp) refuses a document whose tables and arrays
// nest more than 512 levels; a scalar inside the 512th level is the 513th
// value, so the library must take one more and never refuse first.
#include "config/toml_depth.hpp"
#define TOML_MAX_NESTED_VALUES (qelm::max_toml_depth + 1)
#include "config/toml_library.hpp"

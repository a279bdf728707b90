// The one translation unit that compiles the TOML reader's implementation.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>

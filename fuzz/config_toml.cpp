// Any text as qelm.toml and as pyproject.toml: never a crash, and whatever
// loads shows as a document that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/read_toml.hpp"
#include "round_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto config = qelm::config_from_toml_text(text)) qelm::fuzz::require_round_trip(*config);
    if (auto config =
            qelm::config_from_toml_manifest(text, {"tool", "qelm"}, {"project", "version"}))
        qelm::fuzz::require_round_trip(*config);
    return 0;
}

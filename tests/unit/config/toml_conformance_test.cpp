// qelm's TOML reading against toml-test, the TOML project's conformance
// suite: every file its list names for TOML 1.1.0 must read as the list says.
// The suite sits beside the project (../shared/toml-test); TOML_TEST_DIR
// points elsewhere. Missing, the test fails under CI and is skipped otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/file_read.hpp"
#include "config/parse_toml.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// TOML_TEST_DIR, when set, wins over the default, the shared/toml-test directory beside the parent
// of QELM_SOURCE_DIR.
fs::path suite_dir() {
    if (const char* dir = std::getenv("TOML_TEST_DIR")) return dir;
    return fs::path(QELM_SOURCE_DIR).parent_path() / "shared" / "toml-test";
}

// Seventeen significant digits keep every finite double distinct, so different texts for one value
// print alike: "1e2" and "100.0" both become "100". Every NaN prints as "nan" whatever its sign.
std::string canonical_float(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string date_text(const toml::date& d) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned(d.year), unsigned(d.month),
                  unsigned(d.day));
    return buffer;
}

// The fraction always has nine digits, so "07:32" and "07:32:00" both print as
// "07:32:00.000000000" and the precision written in the text cannot cause a mismatch.
std::string time_text(const toml::time& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%09u", unsigned(t.hour),
                  unsigned(t.minute), unsigned(t.second), unsigned(t.nanosecond));
    return buffer;
}

// An offset of -420 minutes gives "-07:00" and zero gives "+00:00", so a "Z" zone and an explicit
// "+00:00" compare equal.
std::string offset_text(int minutes) {
    unsigned m = static_cast<unsigned>(std::abs(minutes));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02u:%02u", minutes < 0 ? '-' : '+', m / 60, m % 60);
    return buffer;
}

// A date, time or date-time as toml-test writes it ("1979-05-27T07:32:00Z",
// "07:32", "1979-05-27 07:32:00.999999-07:00"), in the form made above.
std::string canonical_time_value(const std::string& type, std::string text) {
    std::string result;
    std::size_t i = 0;
    // Every form except time-local starts with a ten-character date and one separator character,
    // so the time begins at index 11.
    if (type != "time-local") {
        result = text.substr(0, 10);
        i = 10;
        if (type == "date-local") return result;
        result += "T";
        ++i;  // "T", "t" or a space
    }
    // The minute sits three characters after the hour, past its colon. Seconds default to zero
    // because the text may stop at minutes, as in "07:32".
    unsigned hour = std::stoul(text.substr(i, 2)), minute = std::stoul(text.substr(i + 3, 2)),
             second = 0;
    i += 5;
    std::string fraction;
    if (i < text.size() && text[i] == ':') {
        second = std::stoul(text.substr(i + 1, 2));
        i += 3;
        if (i < text.size() && text[i] == '.')
            for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                fraction += text[i];
    }
    // The fraction is padded or cut to nine digits of nanoseconds: ".999999" becomes 999999000,
    // and digits past the ninth are dropped rather than rounded.
    fraction = (fraction + "000000000").substr(0, 9);
    toml::time t{static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                 static_cast<std::uint8_t>(second),
                 static_cast<std::uint32_t>(std::stoul(fraction))};
    result += time_text(t);
    if (type == "datetime") {
        std::string zone = text.substr(i);
        int minutes = 0;
        if (zone != "Z" && zone != "z") {
            // "-07:00" reads 07 hours and 00 minutes, giving 420, which is then negated to -420. A
            // lowercase "z" is also taken as zero offset.
            minutes = std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(4, 2));
            if (zone[0] == '-') minutes = -minutes;
        }
        result += offset_text(minutes);
    }
    return result;
}

json tag(const char* type, std::string value) {
    return {{"type", type}, {"value", std::move(value)}};
}

// A parsed document in toml-test's tagged JSON, with numbers and times in
// one canonical form.
json tagged(const toml::node& node) {
    // Tables become objects keyed by their plain names and arrays become lists, recursing into
    // every child.
    if (const auto* table = node.as_table()) {
        json object = json::object();
        for (const auto& [key, child] : *table) object[std::string(key.str())] = tagged(child);
        return object;
    }
    if (const auto* array = node.as_array()) {
        json list = json::array();
        for (const toml::node& child : *array) list.push_back(tagged(child));
        return list;
    }
    if (const auto* s = node.as_string()) return tag("string", s->get());
    if (const auto* n = node.as_integer()) return tag("integer", std::to_string(n->get()));
    if (const auto* f = node.as_floating_point()) return tag("float", canonical_float(f->get()));
    if (const auto* b = node.as_boolean()) return tag("bool", b->get() ? "true" : "false");
    if (const auto* d = node.as_date()) return tag("date-local", date_text(d->get()));
    if (const auto* t = node.as_time()) return tag("time-local", time_text(t->get()));
    // Any node that matched none of the kinds above is read as a date-time.
    const toml::date_time& dt = node.as_date_time()->get();
    std::string text = date_text(dt.date) + "T" + time_text(dt.time);
    // A date-time with no offset is tagged datetime-local and printed without a zone.
    if (!dt.offset) return tag("datetime-local", text);
    return tag("datetime", text + offset_text(dt.offset->minutes));
}

// Both fields must be strings. A TOML table with keys named "type" and "value" therefore stays a
// table, because in the expected JSON those values are themselves tagged objects.
bool is_tag(const json& value) {
    return value.is_object() && value.size() == 2 && value.contains("type") &&
           value.contains("value") && value["type"].is_string() && value["value"].is_string();
}

// toml-test's expected JSON with its leaves in the same canonical form.
json canonical(const json& value) {
    // Integers and floats are read back as numbers and printed again, so "+99" and "99" match, and
    // floats go through the same canonical_float as parsed values. Strings and bools are compared
    // verbatim, and the time kinds go through canonical_time_value.
    if (is_tag(value)) {
        std::string type = value["type"], text = value["value"];
        if (type == "integer") return tag("integer", std::to_string(std::stoll(text)));
        if (type == "float")
            return tag("float", canonical_float(std::strtod(text.c_str(), nullptr)));
        if (type == "string" || type == "bool") return value;
        return tag(type.c_str(), canonical_time_value(type, text));
    }
    // Containers are copied and each child is replaced by its canonical form, leaving the keys as
    // they are.
    json result = value;
    if (value.is_object())
        for (auto& [key, child] : result.items()) child = canonical(value[key]);
    if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) result[i] = canonical(value[i]);
    return result;
}

TEST(TomlConformance, EveryTomlOneOneZeroFileOfTomlTest) {
    const fs::path dir = suite_dir();
    std::ifstream list(dir / "files-toml-1.1.0");
    if (!list) {
        if (std::getenv("CI")) FAIL() << "toml-test is missing: no " << (dir / "files-toml-1.1.0");
        GTEST_SKIP() << "toml-test not found at " << dir << " (set TOML_TEST_DIR)";
    }
    int valid = 0, invalid = 0;
    for (std::string name; std::getline(list, name);) {
        // Entries that do not end in .toml are passed over.
        if (!name.ends_with(".toml")) continue;
        auto text = read_text_file(dir / name);
        // An invalid file passes if it cannot be read or if parse_toml refuses it; only a
        // successful parse counts against it.
        if (name.starts_with("invalid/")) {
            ++invalid;
            EXPECT_FALSE(text && parse_toml(*text)) << name << " must be refused";
            continue;
        }
        ++valid;
        // A valid file that cannot be read stops the whole test, while a parse failure is recorded
        // and the loop moves on.
        ASSERT_TRUE(text) << name << ": " << text.error();
        auto parsed = parse_toml(*text);
        if (!parsed) {
            ADD_FAILURE() << name << " must read: " << parsed.error();
            continue;
        }
        // The expected result is the same path with a .json extension, and both sides are brought
        // to canonical form before they are compared.
        fs::path twin = dir / name;
        std::ifstream expected_file(twin.replace_extension(".json"));
        json expected = json::parse(expected_file);
        EXPECT_EQ(tagged(*parsed), canonical(expected)) << name;
    }
    // These lower bounds make a list that names few files fail, instead of passing with little
    // tested.
    EXPECT_GT(valid, 200);
    EXPECT_GT(invalid, 400);
}

}  // namespace
}  // namespace qelm

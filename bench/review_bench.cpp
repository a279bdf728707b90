// Time of one review-screen frame and of one key press (decoding the key,
// acting on it, drawing the frame and turning it into terminal output) with
// 10 and with 100,000 changes on a 120x40 terminal.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "change/change.hpp"
#include "tui/keys.hpp"
#include "tui/review_draw.hpp"
#include "tui/review_keys.hpp"
#include "tui/screen.hpp"

namespace {

using qelm::Change;
using namespace qelm::tui;

constexpr int width = 120;
constexpr int height = 40;

// Changes spread over files below the working directory (so the list shows
// them relative to it), 100 per file, each with three lines of context.
std::vector<Change> make_changes(std::size_t count) {
    std::filesystem::path cwd = std::filesystem::current_path();
    std::vector<Change> changes;
    changes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        qelm::ChangeContent change;
        change.file = cwd / ("src/package" + std::to_string(i / 100)) / "version_info.py";
        change.line_index = (i % 100) * 10 + 4;
        change.old_line = "__version__ = \"1.2.3\"  # kept in step with the release notes";
        change.new_line = "__version__ = \"1.2.4\"  # kept in step with the release notes";
        for (int k = 0; k < 3; ++k) {
            change.context_before.push_back("    # a comment line before the version, number " +
                                            std::to_string(k));
            change.context_after.push_back("    def helper_" + std::to_string(k) +
                                           "(value): return value");
        }
        changes.emplace_back(change);
    }
    return changes;
}

// The steady cost of a redraw: the frame is rebuilt and compared with the
// one already sent, which it equals.
void draw_frame(benchmark::State& state) {
    auto changes = make_changes(static_cast<std::size_t>(state.range(0)));
    Selection selected = selection_of(changes);
    Screen screen(width, height);
    Cursor cursor;
    for (auto _ : state) {
        draw_review(screen, changes, selected, cursor);
        std::string output = screen.render();
        benchmark::DoNotOptimize(output);
    }
}

// Everything one key press costs between reading its bytes and having the
// terminal output ready; each iteration is the next of `keys`, in turn.
void press(benchmark::State& state, std::vector<std::string_view> keys) {
    auto changes = make_changes(static_cast<std::size_t>(state.range(0)));
    Selection selected = selection_of(changes);
    Screen screen(width, height);
    Cursor cursor;
    KeyDecoder decoder;
    draw_review(screen, changes, selected, cursor);
    screen.render();
    std::size_t turn = 0;
    for (auto _ : state) {
        for (const Event& event : decoder.feed(keys[turn++ % keys.size()]))
            benchmark::DoNotOptimize(handle_key(cursor, event, selected));
        draw_review(screen, changes, selected, cursor);
        std::string output = screen.render();
        benchmark::DoNotOptimize(output);
    }
}

// Down arrow: the cursor moves, two list rows and the preview change.
void key_down(benchmark::State& state) { press(state, {"\x1b[B"}); }
// Space: the change under the cursor is toggled, its preview changes.
void key_space(benchmark::State& state) { press(state, {" "}); }
// `a`, then `n`: every change's flag is set (the one key whose work grows
// with the number of changes).
void key_all_none(benchmark::State& state) { press(state, {"a", "n"}); }

// The key handling alone, without drawing.
void handle_keys(benchmark::State& state, std::vector<Event> keys) {
    Selection selected = selection_of(make_changes(static_cast<std::size_t>(state.range(0))));
    Cursor cursor;
    std::size_t turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(handle_key(cursor, keys[turn++ % keys.size()], selected));
}
void handle_key_down(benchmark::State& state) { handle_keys(state, {{.key = Key::down}}); }
void handle_key_all_none(benchmark::State& state) {
    handle_keys(state, {{.key = Key::character, .character = U'a'},
                        {.key = Key::character, .character = U'n'}});
}

BENCHMARK(draw_frame)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(key_down)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(key_space)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(key_all_none)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(handle_key_down)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(handle_key_all_none)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

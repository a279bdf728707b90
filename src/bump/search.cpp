#include "bump/search.hpp"

#include <span>
#include <utility>

#include "common/byte_search.hpp"

namespace qelm {
namespace {

constexpr std::string_view version_marker = "{version}";
constexpr std::size_t no_match = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void add_text(SearchPattern& pattern, char c) {
    if (pattern.pieces.empty() || pattern.pieces.back().kind != SearchPieceKind::text)
        pattern.pieces.push_back({SearchPieceKind::text, {}});
    pattern.pieces.back().text += c;
}

// A run at the very start anchors nothing: it may match no white space.
void add_space(SearchPattern& pattern) {
    if (!pattern.pieces.empty() && pattern.pieces.back().kind != SearchPieceKind::space)
        pattern.pieces.push_back({SearchPieceKind::space, {}});
}

// One piece of a pattern with the version in place: white space, or text
// that must stand exactly so.
struct Step {
    bool space = false;
    bool version = false;
    std::string_view text;
};

std::vector<Step> steps_for(const SearchPattern& pattern, std::string_view version) {
    std::vector<Step> steps;
    for (const SearchPiece& piece : pattern.pieces) {
        switch (piece.kind) {
            case SearchPieceKind::text: steps.push_back({false, false, piece.text}); break;
            case SearchPieceKind::space: steps.push_back({true, false, {}}); break;
            case SearchPieceKind::version: steps.push_back({false, true, version}); break;
        }
    }
    return steps;
}

std::size_t space_run(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && is_space(text[end])) ++end;
    return end - pos;
}

// The end of the steps matched at `pos`, or no_match; sets `version_at`.
// A white-space run takes all the white space there is, unless the text after
// it (only ever the version) starts with white space itself: then it gives
// some back until the rest matches. Only that one run ever gives back, so the
// nesting stays one level deep however long the search text is.
std::size_t match_at(std::string_view text, std::span<const Step> steps, std::size_t pos,
                     std::size_t& version_at) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        if (!step.space) {
            if (!text.substr(pos).starts_with(step.text)) return no_match;
            if (step.version) version_at = pos;
            pos += step.text.size();
            continue;
        }
        std::size_t run = space_run(text, pos);
        if (k + 1 == steps.size() || !is_space(steps[k + 1].text.front())) {
            pos += run;
            continue;
        }
        for (std::size_t take = run;; --take) {
            std::size_t end = match_at(text, steps.subspan(k + 1), pos + take, version_at);
            if (end != no_match || take == 0) return end;
        }
    }
    return pos;
}

// `line` with the `size` bytes at each of `columns` (ascending, apart)
// replaced by `replacement`.
std::string replace_at(std::string_view line, const std::vector<std::size_t>& columns,
                       std::size_t size, std::string_view replacement) {
    std::string result;
    std::size_t copied = 0;
    for (std::size_t column : columns) {
        result.append(line.substr(copied, column - copied));
        result.append(replacement);
        copied = column + size;
    }
    result.append(line.substr(copied));
    return result;
}

}  // namespace

Result<SearchPattern> parse_search(std::string_view search) {
    SearchPattern pattern;
    int versions = 0;
    for (std::size_t i = 0; i < search.size();) {
        std::string_view rest = search.substr(i);
        if (is_space(rest.front())) {
            add_space(pattern);
            ++i;
        } else if (rest.starts_with("{{") || rest.starts_with("}}")) {
            add_text(pattern, rest.front());
            i += 2;
        } else if (rest.starts_with(version_marker)) {
            pattern.pieces.push_back({SearchPieceKind::version, {}});
            ++versions;
            i += version_marker.size();
        } else if (rest.front() == '{' || rest.front() == '}') {
            return fail(std::string("it holds a lone '") + rest.front() + "' (write '" +
                        rest.front() + rest.front() + "' for a literal brace)");
        } else {
            add_text(pattern, rest.front());
            ++i;
        }
    }
    if (versions == 0) return fail("it holds no {version}");
    if (versions > 1) return fail("it holds {version} more than once");
    if (pattern.pieces.back().kind == SearchPieceKind::space) pattern.pieces.pop_back();
    return pattern;
}

std::vector<std::size_t> find_search_offsets(std::string_view text, const SearchPattern& pattern,
                                             std::string_view version) {
    std::vector<std::size_t> offsets;
    std::vector<Step> steps = steps_for(pattern, version);
    if (version.empty() || steps.empty()) return offsets;
    // The first step is never white space and never empty: look for it.
    std::string_view first = steps.front().text;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t hit = find_text(text, first, pos);
        if (hit == no_match) break;
        std::size_t version_at = no_match;
        std::size_t end = match_at(text, steps, hit, version_at);
        if (end == no_match) {
            pos = hit + 1;
            continue;
        }
        offsets.push_back(version_at);
        pos = end;
    }
    return offsets;
}

std::vector<SearchLine> find_search_lines(std::string_view text, const SearchPattern& pattern,
                                          std::string_view old_text, std::string_view new_text) {
    std::vector<SearchLine> lines;
    std::vector<std::size_t> columns;  // of the versions on the last line in `lines`
    auto finish_line = [&] {
        if (lines.empty()) return;
        std::string_view line = line_text(text, lines.back().match.line);
        lines.back().new_line = replace_at(line, columns, old_text.size(), new_text);
        columns.clear();
    };

    std::size_t cursor = 0;  // start of line `index`
    std::size_t index = 0;
    for (std::size_t at : find_search_offsets(text, pattern, old_text)) {
        advance_to_line(text, at, cursor, index);
        LineSpan line = line_at(text, cursor);
        if (at + old_text.size() > line.end) continue;
        if (lines.empty() || lines.back().match.index != index) {
            finish_line();
            lines.push_back({{index, line}, {}});
        }
        columns.push_back(at - line.begin);
    }
    finish_line();
    return lines;
}

}  // namespace qelm

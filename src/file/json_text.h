// json_text.h: JSON text read with bounds, and the line a value stands on.
//
// What the file unit reads is outside input: the text is checked before a tree is made of it, so
// that no text of a bounded length makes a tree deeper or larger than the bounds below, and an
// object that names a key twice (which a tree would keep one of, silently) is refused.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Json_text {
inline constexpr int max_depth = 32;                 // arrays and objects within each other
inline constexpr std::size_t max_values = 2'000'000; // every value, the containers among them

// Where a value stands in the tree: the keys and array indexes (in decimal) from the top.
using Path = std::vector<std::string>;

// Why a text was refused, and the line (from 1) where that shows.
struct Failure {
    std::size_t line = 1;
    std::string message; // "not JSON: ...", "nested deeper than 32 levels", ...
};

// Parses `text` into `out`; false, with `failure` said, when it is not JSON or breaks a bound.
bool parse(std::string_view text, nlohmann::json& out, Failure& failure);

// The line of the value at `path` in `text`, which parse() took; 1 when there is none.
std::size_t line_of(std::string_view text, const Path& path);
// The line of byte `offset` of `text`.
std::size_t line_at(std::string_view text, std::size_t offset);

// `text` as a JSON string, its quotes around it, on one line; bytes that are no UTF-8 as U+FFFD.
std::string quoted(std::string_view text);
} // namespace Json_text

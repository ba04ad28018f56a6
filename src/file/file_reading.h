// file_reading.h: reading a network file's tree, each refusal saying where.
//
// Internal to the file unit. A Cursor is a value of the tree with the path that leads to it and
// whom it concerns ("port 7"); its checks throw a Refusal, which the file unit turns into one
// line naming the file and the line of the value.
#pragma once

#include "file/json_text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace File_reading {
struct Refusal {
    Json_text::Path path; // of the value refused
    std::string message;  // whom it concerns and why: "port 7: ..."
};

// A cursor refers to the cursor it was reached from, which must outlive it (as a caller's local
// does): the path is put together only for a refusal.
class Cursor {
public:
    explicit Cursor(const nlohmann::json& t_value); // the top of the tree

    const nlohmann::json& value() const { return *v; }
    Json_text::Path path() const;
    Cursor about(std::string subject) const; // the same value, concerning `subject`

    [[noreturn]] void refuse(const std::string& why) const;
    // The value in words, for refusals: "\"gateway\"", "\"ports\" element 2", "the file".
    std::string label() const;

    // An object's members: a required one (refused when missing), an optional one.
    Cursor at(std::string_view key) const;
    std::optional<Cursor> find(std::string_view key) const;
    // Refuses an object with a key that is not among `known` (and anything that is no object).
    void only_keys(std::initializer_list<std::string_view> known) const;

    // An array's elements; refuses anything that is no array.
    std::size_t size() const;
    Cursor element(std::size_t index) const;

    // A whole number from `lowest` to `highest`, a string, or a one-line string of up to
    // `max_bytes` bytes; `what` names the value in refusals ("\"id\"").
    std::int64_t integer(std::int64_t lowest, std::int64_t highest, std::string_view what) const;
    const std::string& text(std::string_view what) const;
    const std::string& line(std::size_t max_bytes, std::string_view what) const;

private:
    Cursor(const nlohmann::json& t_value, const Cursor* t_from, std::string_view t_key, std::size_t t_index,
           std::string t_subject);

    static constexpr std::size_t member_index = ~std::size_t(0);
    bool member() const { return index == member_index; }

    const nlohmann::json* v;
    const Cursor* from = nullptr; // nullptr at the top
    std::string_view key;         // the member's key, in an object
    std::size_t index = 0;        // the element's index, in an array; member_index for a member
    std::string subject;
};
} // namespace File_reading

// file_reading.cpp: reading a network file's tree, each refusal saying where.

#include "file/file_reading.h"

#include <algorithm>

namespace File_reading {

Cursor::Cursor(const nlohmann::json& t_value) : v(&t_value) {}

Cursor::Cursor(const nlohmann::json& t_value, const Cursor* t_from, std::string_view t_key,
               std::size_t t_index, std::string t_subject)
    : v(&t_value), from(t_from), key(t_key), index(t_index), subject(std::move(t_subject)) {}

// Walks from this cursor up to the top, so the steps come out leaf first and are reversed at the
// end. The top adds no step: the second port of the first node gives "nodes", "0", "ports", "1".
Json_text::Path Cursor::path() const {
    Json_text::Path p;
    for (const Cursor* c = this; c->from; c = c->from)
        p.push_back(c->member() ? std::string(c->key) : std::to_string(c->index));
    std::reverse(p.begin(), p.end());
    return p;
}

// The copy keeps its parent, so its path is unchanged; cursors reached from it inherit the new
// subject and point to the copy, which must outlive them.
Cursor Cursor::about(std::string t_subject) const {
    Cursor c = *this;
    c.subject = std::move(t_subject);
    return c;
}

void Cursor::refuse(const std::string& why) const {
    throw Refusal{path(), subject.empty() ? why : subject + ": " + why};
}

std::string Cursor::label() const {
    if (!from) return "the file";
    if (member()) return Json_text::quoted(key);
    // An array that is itself an element, or the top, has no key to name it by.
    const std::string array = from->from && from->member() ? Json_text::quoted(from->key) + " " : "";
    // Counted from 1 for the reader, while path() keeps the index from 0.
    return array + "element " + std::to_string(index + 1);
}

Cursor Cursor::at(std::string_view key) const {
    if (auto member = find(key)) return *member;
    // Refused at the object, since a missing member has no place in the text.
    refuse("no \"" + std::string(key) + "\"");
}

std::optional<Cursor> Cursor::find(std::string_view key) const {
    if (!v->is_object()) refuse(label() + " must be an object");
    const auto it = v->find(key);
    if (it == v->end()) return std::nullopt;
    // The key is viewed in the tree, not in the argument, which may be gone before the cursor is.
    return Cursor(*it, this, it.key(), member_index, subject);
}

void Cursor::only_keys(std::initializer_list<std::string_view> known) const {
    if (!v->is_object()) refuse(label() + " must be an object");
    for (const auto& [key, value] : v->items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            at(key).refuse("unknown key " + Json_text::quoted(key));
}

std::size_t Cursor::size() const {
    if (!v->is_array()) refuse(label() + " must be an array");
    return v->size();
}

Cursor Cursor::element(std::size_t i) const {
    // Unchecked: the value must be an array and `i` below size().
    return Cursor((*v)[i], this, {}, i, subject);
}

std::int64_t Cursor::integer(std::int64_t lowest, std::int64_t highest, std::string_view what) const {
    const std::string range = " from " + std::to_string(lowest) + " to " + std::to_string(highest);
    if (!v->is_number_integer()) refuse(std::string(what) + " must be a whole number" + range);
    // Compared unsigned first, because 18446744073709551615 converted to signed would become -1
    // and could pass as in range.
    const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(highest);
    const std::int64_t n = huge ? highest : v->get<std::int64_t>();
    if (huge || n < lowest || n > highest)
        refuse(std::string(what) + " must be" + range + ", not " + v->dump());
    return n;
}

const std::string& Cursor::text(std::string_view what) const {
    if (!v->is_string()) refuse(std::string(what) + " must be a string");
    // Refers into the tree, so it is valid only while the tree is unchanged.
    return v->get_ref<const std::string&>();
}

const std::string& Cursor::line(std::size_t max_bytes, std::string_view what) const {
    const std::string& s = text(what);
    if (s.size() > max_bytes)
        refuse(std::string(what) + " is longer than " + std::to_string(max_bytes) + " bytes");
    // Without the cast, bytes of UTF-8 characters would be negative where char is signed, and be
    // taken for control characters.
    if (std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; }))
        refuse(std::string(what) + " must be one line, without control characters");
    return s;
}

} // namespace File_reading

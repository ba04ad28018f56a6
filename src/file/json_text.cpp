// json_text.cpp: JSON text read with bounds, and the line a value stands on.
//
// Index of this file:
// [SECTION] Reading positions
// [SECTION] Bounds and duplicate keys
// [SECTION] Finding a value's line

#include "file/json_text.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {
using json = nlohmann::json;

//-----------------------------------------------------------------------------
// [SECTION] Reading positions
//-----------------------------------------------------------------------------

// A character iterator that tells how far the parser has read: the SAX events carry no
// position, but each comes just after its token, so the bytes read so far place it.
class Counting_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Counting_iterator(const char* t_at, const char** t_read) : at(t_at), read(t_read) {}
    reference operator*() const { return *at; }
    Counting_iterator& operator++() {
        *read = ++at;
        return *this;
    }
    Counting_iterator operator++(int) {
        Counting_iterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const Counting_iterator& a, const Counting_iterator& b) { return a.at == b.at; }

private:
    const char* at;
    const char** read; // where the parser stands: the byte after the last one it took
};

// SAX handlers that only look: every event is accepted unless a handler says otherwise.
class Watcher : public nlohmann::json_sax<json> {
public:
    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

protected:
    virtual bool scalar() = 0;
};

//-----------------------------------------------------------------------------
// [SECTION] Bounds and duplicate keys
//-----------------------------------------------------------------------------
// A quick look at the bytes first, and, when that or the tree finds something wrong, a careful
// pass that says what and where. A key given twice shows as a tree with fewer members than the
// text has keys.

// What the bytes tell: the depth of the brackets, at most how many values there are (each but the
// first of a container follows a comma) and how many keys (a colon outside strings follows each).
// Strings are skipped as the parser reads them, so up to where a text stops being JSON the parser
// meets the same brackets: no tree it makes is deeper.
struct Shape {
    bool within_bounds = true;
    std::size_t keys = 0;
};
Shape shape_of(std::string_view text) {
    Shape shape;
    int depth = 0;
    std::size_t values = 1;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            ++values;
            if (++depth > Json_text::max_depth) shape.within_bounds = false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            ++values;
            break;
        case ':':
            ++shape.keys;
            break;
        default:
            break;
        }
        if (!shape.within_bounds) return shape;
    }
    shape.within_bounds = values <= Json_text::max_values;
    return shape;
}

std::size_t members_of(const json& tree) {
    std::size_t members = 0;
    std::vector<const json*> open{&tree};
    while (!open.empty()) {
        const json* v = open.back();
        open.pop_back();
        if (v->is_object()) members += v->size();
        if (v->is_structured())
            for (const json& child : *v) open.push_back(&child);
    }
    return members;
}

// The parser's message quotes the bytes it read last, which may be no text: each byte that is no
// printable ASCII and no part of a UTF-8 character is written as \xNN.
std::string printable(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = b < 0x80                ? 1
                             : b >= 0xC2 && b < 0xE0 ? 2
                             : b >= 0xE0 && b < 0xF0 ? 3
                             : b >= 0xF0 && b < 0xF5 ? 4
                                                     : 0;
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                length = 0;
        if (length == 0 || (length == 1 && (b < 0x20 || b == 0x7F))) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

class Checker final : public Watcher {
public:
    Checker(std::string_view t_text, const char* const* t_read) : text(t_text), read(t_read) {}

    bool start_object(std::size_t) override {
        if (!open()) return false;
        if (keys.size() < std::size_t(depth)) keys.resize(std::size_t(depth));
        keys[std::size_t(depth) - 1].clear();
        return true;
    }
    bool key(string_t& k) override {
        if (keys[std::size_t(depth) - 1].insert(k).second) return true;
        return fail(Json_text::quoted(k) + " given twice in one object");
    }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ...":
        // the line is told apart, the rest says what was wrong.
        std::string what = e.what();
        if (const auto colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
        failure = {Json_text::line_at(text, position == 0 ? 0 : position - 1),
                   "not JSON: " + printable(what)};
        return false;
    }

    Json_text::Failure failure;

private:
    bool scalar() override { return count(); }
    bool count() {
        if (++values <= Json_text::max_values) return true;
        return fail("more than " + std::to_string(Json_text::max_values) + " values");
    }
    bool open() {
        if (!count()) return false;
        if (++depth <= Json_text::max_depth) return true;
        return fail("nested deeper than " + std::to_string(Json_text::max_depth) + " levels");
    }
    bool fail(std::string message) {
        const std::size_t at = std::size_t(*read - text.data());
        failure = {Json_text::line_at(text, at == 0 ? 0 : at - 1), std::move(message)};
        return false;
    }

    std::string_view text;
    const char* const* read;
    int depth = 0;
    std::size_t values = 0;
    std::vector<std::unordered_set<std::string>> keys; // of each open object, by depth
};

//-----------------------------------------------------------------------------
// [SECTION] Finding a value's line
//-----------------------------------------------------------------------------

// Follows the path of every value until it meets the one wanted.
class Locator final : public Watcher {
public:
    Locator(const Json_text::Path& t_target, const char* const* t_read) : target(t_target), read(t_read) {}

    bool start_object(std::size_t) override {
        if (!arrive()) return false;
        open.push_back(Container{true, {}, 0});
        return true;
    }
    bool start_array(std::size_t) override {
        if (!arrive()) return false;
        open.push_back(Container{false, {}, 0});
        return true;
    }
    bool key(string_t& k) override {
        open.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    const char* found = nullptr;

private:
    struct Container {
        bool object;
        std::string key;         // of the member being read, in an object
        std::size_t element = 0; // of the element being read, in an array
    };

    bool scalar() override {
        if (!arrive()) return false;
        next();
        return true;
    }
    bool close() {
        open.pop_back();
        next();
        return true;
    }
    void next() {
        if (!open.empty() && !open.back().object) ++open.back().element;
    }
    // A value begins: false, to stop, when it is the one wanted.
    bool arrive() {
        if (open.size() != target.size()) return true;
        for (std::size_t i = 0; i < open.size(); ++i) {
            const Container& c = open[i];
            if (c.object ? c.key != target[i] : std::to_string(c.element) != target[i]) return true;
        }
        found = *read;
        return false;
    }

    const Json_text::Path& target;
    const char* const* read;
    std::vector<Container> open;
};
} // namespace

std::string Json_text::quoted(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::size_t Json_text::line_at(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset, text.size());
    return 1 + std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '\n'));
}

namespace {
// The careful pass: false, with `failure` said, when the text breaks a bound, names a key twice or
// is not JSON.
bool check(std::string_view text, Json_text::Failure& failure) {
    const char* read = text.data();
    Checker checker(text, &read);
    const Counting_iterator first(text.data(), &read), last(text.data() + text.size(), &read);
    json::sax_parse(first, last, &checker);
    failure = checker.failure;
    return failure.message.empty();
}
} // namespace

bool Json_text::parse(std::string_view text, json& out, Failure& failure) {
    const Shape shape = shape_of(text);
    // The values counted are at most those there are: the careful pass decides.
    if (!shape.within_bounds && !check(text, failure)) return false;
    out = json::parse(text.begin(), text.end(), nullptr, false);
    if (!out.is_discarded() && members_of(out) == shape.keys) return true;
    if (check(text, failure)) failure = {1, "not JSON"}; // both passes read the same text
    return false;
}

std::size_t Json_text::line_of(std::string_view text, const Path& path) {
    const char* read = text.data();
    Locator locator(path, &read);
    const Counting_iterator first(text.data(), &read), last(text.data() + text.size(), &read);
    json::sax_parse(first, last, &locator);
    if (!locator.found) return 1;
    // The event comes after its token and, for a number, the byte that ended it.
    const std::size_t at = std::size_t(locator.found - text.data());
    return line_at(text, at == 0 ? 0 : at - 1);
}

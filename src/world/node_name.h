// node_name.h: who a node is, in the program's words and in its own body.
//
// Every node whose ports carry a line holds one: the name the user gives it ("PC" or "Switch" at
// first), the word for its kind ("computer", "switch") and its node id. Until it is renamed the
// program calls the node by kind and id ("computer 5") and its body reads "PC 5"; a renamed node
// is called by its name alone ("A"), everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A node's or a port's name as the program writes it, with its terminating zero: room for 32
// bytes of name and ", port 2147483647".
using Name_text = std::array<char, 64>;

class Node_name {
public:
    static constexpr std::size_t max_bytes = 32;

    // `t_kind` as the program calls such nodes ("computer"), `t_first` their name at first ("PC").
    Node_name(const char* t_kind, const char* t_first, int t_node_id);

    const std::string& text() const { return name; } // "PC" at first
    bool renamed() const { return name != first; }
    // Takes `text`, without leading and trailing blanks, as the name. Refused (false, the name
    // unchanged) when nothing is left of it or more than max_bytes.
    bool rename(std::string_view text);
    // Why rename would refuse `text` ("A name has at most 32 bytes; this one has 40"), or an empty
    // text when it would take it.
    static Name_text refusal(std::string_view text);

    const char* kind() const { return kind_word; }
    int node_id() const { return id; }
    Name_text who() const;                                // "computer 5" until renamed, then "A"
    const char* body() const { return body_text.data(); } // "PC 5" until renamed, then "A"
    Name_text port(int port_id) const;                    // "computer 5, port 6", then "A, port 6"

    // The inspector's "Name" field, showing the name. Return, or leaving the field after an
    // edit, renames. A blank one shows the name again; a name too long stays in the field, with
    // the refusal below it, until the next edit.
    void draw_field();

private:
    void keep_body();

    const char* kind_word;
    const char* first;
    int id;
    std::string name;
    Name_text body_text;           // kept, since every node's body is drawn every frame
    std::array<char, 256> field{}; // room for more than a name: a longer one is refused, not cut
    bool editing = false;          // the field had the keyboard in the last frame: its text is the user's
    Name_text field_refusal{};     // of the text the field keeps, empty when it shows the name
};

// web_inspector.h: a computer's "Web server" and "Fetch" in "Inspect Node".
//
// "Web server": a checkbox that starts and stops it and its port (80 at first); under the tree
// node "Pages and requests", closed at first, what it answered and its pages as a table of path
// and text: a row clicked fills "Path" and "Text", which "Set page" puts back (a new path adds a
// page) and "Remove page" takes out. "Fetch": a URL, the bytes and ticks it took ("Copy" puts that
// line and the response on the clipboard) and, under "Response" (opened by the first fetch), the
// status line, the header fields and the body as text (HTML as its source). Lists and texts that
// grow scroll in regions of fixed height.
#pragma once

#include <array>
#include <string>

class Computer_ip;

class Web_inspector {
public:
    Web_inspector();
    void draw(Computer_ip& ip);

private:
    void draw_server(Computer_ip& ip);
    void draw_pages(Computer_ip& ip);
    void draw_fetch(Computer_ip& ip);

    int port_field = 80;
    std::array<char, 256> path_field{};
    std::string text_field = "It works";
    std::string page_status; // why the last "Set page" was refused
    std::array<char, 512> url_field{};
};

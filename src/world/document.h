// document.h: the network on the canvas as a document: the file it was opened from or last saved
// to, and whether it has changed since (World::change_count()). Main thread.
#pragma once

#include <string>

namespace Document {
inline constexpr const char* untitled = "Untitled"; // the name of a new network

// Where the network lives: the file it came from or was saved to. Empty for a new network and for
// the copy of an example, which Save asks a name for.
const std::string& path();
// Its name as the window's title and the questions show it: the file's name
// ("network.netsandbox"), an example's file name for its copy, "Untitled" for a new network.
std::string name();
// Edits since it was made, opened or saved.
bool unsaved();

// "network.netsandbox - <program>" and "network.netsandbox* - <program>" while there are unsaved
// changes; a new network without changes goes by the program's title alone, as at start.
std::string window_title(const char* program);

// What became of the network, each taking the world's change count as the saved one.
void started_new();
void opened(const std::string& file);
void opened_copy(const std::string& file_name); // an example: no file of its own
void saved(const std::string& file);
} // namespace Document

#pragma once

#include <string>
#include <vector>

// Starting other programs without waiting for them. The program gets its
// arguments as an argument vector; no shell sees them. Finished children
// are collected in the background, so none is left behind as a zombie.

// Starts folder + program (the folder ends with "/") with the program name
// and the arguments as its argument vector. Logs "ERROR, failed to fork"
// when asked and the process cannot be started. Always true.
bool runProgram(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
                bool logFailure);
// Hands the text to "xdg-open", found on the search path.
void openWithDesktop(const std::string& target);
bool openFile(const std::string& path);
// Opens the address, putting "http://" in front when it has no http://,
// https:// or ftp:// (any case).
bool openUrl(const std::string& address);
// The address that openUrl hands to the desktop.
std::string urlWithScheme(const std::string& address);

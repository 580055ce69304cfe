#pragma once

#include <string>
#include <vector>

// The start-up steps driven by single command-line words.

// "max_mtu=": logs and sets the networking layer's MTU limit (576 for a value
// that is not a number); 1350 without the word.
void applyMtuLimitWord(const std::vector<std::string>& arguments);
// The metagame file read without a "metagame=" word.
extern const char* const DEFAULT_METAGAME_FILE;
// With "pipes": the pipe paths of the metagame file ("metagame.xml" or the
// "metagame=" value), both empty when either is missing. Logs the choice.
void readMetaGamePipePaths(const std::vector<std::string>& arguments, std::string& readPath, std::string& writePath);
// "+connect host:port" appends "server_address=" and "server_port=" words.
void appendConnectWords(std::vector<std::string>& arguments);
// Removes both address words when the port is invalid or the host cannot be
// resolved.
void checkServerAddressWords(std::vector<std::string>& arguments);

#pragma once
// Client of the running main program's control socket: one request word, one answer.

#include <filesystem>
#include <optional>
#include <string>

namespace kalimo::platform {

struct ControlAnswer {
    bool connected = false;  // a program listens there
    std::string text;        // its answer, up to the end of the connection
    std::string error;       // why there is no answer
};

// Sends `word` and a newline, then reads the answer until the program closes the connection or
// `timeoutMs` has passed.
ControlAnswer sendControlRequest(const std::filesystem::path& socket, const std::string& word, int timeoutMs = 5000);

// The private folder of the socket when there is no runtime folder: created 0700, and accepted
// only when it is a real folder of ours that nobody else may enter. Empty when fine, else why not.
std::string preparePrivateFolder(const std::filesystem::path& folder);

}  // namespace kalimo::platform

#pragma once
// Client of the running main program's control socket: one request word, one answer.

#include <filesystem>
#include <optional>
#include <string>

namespace kalimo::platform {

struct ControlAnswer {
    bool connected = false;  // a program of ours listens there (it may still not answer)
    bool untrusted = false;  // the folder or the program there is not ours alone: nothing was said
    std::string text;        // its answer, up to the end of the connection
    std::string error;       // why there is no (whole) answer
};

// Sends `word` and a newline, then reads the answer until the program closes the connection.
// Nothing is said to a socket whose folder another user could write into, nor to a program of
// another user (the peer's credentials). `timeoutMs` bounds the whole exchange, the connect
// included: a program that is stopped or too busy to accept is given up on in time, never
// waited for in connect().
ControlAnswer sendControlRequest(const std::filesystem::path& socket, const std::string& word, int timeoutMs = 5000);

}  // namespace kalimo::platform

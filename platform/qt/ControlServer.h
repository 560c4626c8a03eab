#pragma once
// The main program's control socket: a QLocalServer, mode 0600, that takes one request word per
// connection, answers it and closes. A live listener's socket is never taken over.

#include "shell/ControlProtocol.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace kalimo::platform {

class ControlServer {
public:
    // Answers a request; runs on the user-interface thread. The answer is sent before anything the
    // handler leaves for later (an exit, say) takes place.
    using Handler = std::function<std::string(ControlWord)>;
    explicit ControlServer(Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Empty on success, else why the socket could not be opened (another copy listens there, the
    // folder is not private, …). `privateFolder`: the socket's folder is our own fallback folder
    // (no runtime folder), made here and accepted only when nobody else may enter it.
    std::string listen(const std::filesystem::path& socket, bool privateFolder = false);
    const std::filesystem::path& path() const { return path_; }
    // Stops listening and removes the socket (also done when the server goes).
    void close();

private:
    Handler handler_;
    std::unique_ptr<QLocalServer> server_;
    std::filesystem::path path_;
};

}  // namespace kalimo::platform

#include "platform/qt/ControlServer.h"

#include "platform/ControlClient.h"
#include "platform/RuntimeFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace kalimo::platform {

namespace {
// A client that says nothing is dropped after this long.
constexpr int kRequestTimeoutMs = 3000;
}

ControlServer::ControlServer(Handler handler) : handler_(std::move(handler)) {}

ControlServer::~ControlServer() { close(); }

void ControlServer::close() {
    if (server_ && server_->isListening()) server_->close();  // removes the socket file
}

std::string ControlServer::listen(const std::filesystem::path& socket, bool privateFolder) {
    if (privateFolder) {
        // The fallback folder under /tmp: ours alone, or nothing.
        const std::string problem = preparePrivateFolder(socket.parent_path());
        if (!problem.empty()) return problem;
    }
    struct stat st {};
    if (::lstat(socket.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return socket.string() + " exists and is not a socket";
        // Someone answers there: that copy keeps its socket.
        if (sendControlRequest(socket, "", 1000).connected) return "another copy listens at " + socket.string();
        ::unlink(socket.c_str());  // left behind by a copy that died
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(QString::fromStdString(socket.string()))) {
        std::string error = server_->errorString().toStdString();
        server_.reset();
        return error;
    }
    ::chmod(socket.c_str(), 0600);
    path_ = socket;

    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QTimer::singleShot(kRequestTimeoutMs, client, [client] { client->abort(); });
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                QByteArray request = client->property("kalimoRequest").toByteArray() + client->readAll();
                const ControlRequestRead read =
                    readControlRequest(std::string_view(request.constData(), std::size_t(request.size())));
                if (read.kind == ControlRequestRead::NeedMore) {
                    client->setProperty("kalimoRequest", request);
                    return;
                }
                const std::string answer = read.kind == ControlRequestRead::Word ? handler_(read.word)
                                                                                 : std::string("error: unknown request\n");
                client->write(answer.data(), qint64(answer.size()));
                client->flush();
                client->disconnectFromServer();
            });
        }
    });
    return {};
}

}  // namespace kalimo::platform

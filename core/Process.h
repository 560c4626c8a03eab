#pragma once
// Starting other programs: another role of our own executable, a program with an argument list,
// or a document / folder / web address opened by the desktop. Never through a shell. The real
// implementation is created in app/ and handed down; tests use RecordingProcess.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

class Process {
public:
    virtual ~Process() = default;
    // Runs our own executable with the role argument text (e.g. " ,-DLFile"), detached.
    // Returns the child's process id, or nothing when it could not be started.
    virtual std::optional<long> startSelf(const std::string& roleArgument) = 0;
    // Runs `program` (a path, or a name looked up on PATH) with `args`, detached.
    virtual std::optional<long> startProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // Opens a file, a folder or an http/https address with the desktop's handler (xdg-open).
    virtual bool openUrl(const std::string& pathOrUrl) = 0;
};

// For tests: records every request and answers with the given outcome.
class RecordingProcess final : public Process {
public:
    struct Call {
        std::string kind;  // "self", "program" or "open"
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Call> calls;
    bool succeed = true;
    long nextPid = 4242;

    std::optional<long> startSelf(const std::string& roleArgument) override {
        calls.push_back({"self", {}, {roleArgument}});
        return succeed ? std::optional<long>(nextPid++) : std::nullopt;
    }
    std::optional<long> startProgram(const std::string& program, const std::vector<std::string>& args) override {
        calls.push_back({"program", program, args});
        return succeed ? std::optional<long>(nextPid++) : std::nullopt;
    }
    bool openUrl(const std::string& pathOrUrl) override {
        calls.push_back({"open", {}, {pathOrUrl}});
        return succeed;
    }
};

}  // namespace kalimo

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
    // Runs `program` with `args` and waits for it: its exit status (-1 when a signal ended it), or
    // nothing when it could not be started (not installed).
    virtual std::optional<int> runProgram(const std::string& /*program*/, const std::vector<std::string>& /*args*/) {
        return std::nullopt;
    }
    // Ends a child started here if it is still running `graceMs` from now (a helper process stuck
    // beyond its own time-out). Ids of children that already ended are ignored, so a reused id is
    // never hit.
    virtual void endAfter(long /*pid*/, int /*graceMs*/) {}
};

// For tests: records every request and answers with the given outcome.
class RecordingProcess final : public Process {
public:
    struct Call {
        std::string kind;  // "self", "program", "open", "run" or "end"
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
    int runStatus = 0;
    std::optional<int> runProgram(const std::string& program, const std::vector<std::string>& args) override {
        calls.push_back({"run", program, args});
        return succeed ? std::optional<int>(runStatus) : std::nullopt;
    }
    void endAfter(long pid, int graceMs) override {
        calls.push_back({"end", {}, {std::to_string(pid), std::to_string(graceMs)}});
    }
};

}  // namespace kalimo

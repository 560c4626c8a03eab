#pragma once
// A program left running in the background for a test; killed and reaped when it goes.

#include <string>
#include <vector>

#include <sys/types.h>

namespace kalimo::test {

class Background {
public:
    // `env` entries ("NAME=value") replace the test's own variables of the same name; an entry
    // "NAME" without "=" leaves that variable out.
    Background(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool running();
    pid_t pid() const { return pid_; }
    // Waits up to `ms` for the end; the exit status, or -1 when still running or killed by a signal.
    int waitForExit(int ms);

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace kalimo::test

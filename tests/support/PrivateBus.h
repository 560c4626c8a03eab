#pragma once
// A private D-Bus session bus for one test: started with dbus-daemon, ended with the test. By
// default it becomes the session bus of this process (DBUS_SESSION_BUS_ADDRESS, before Qt
// connects); a bus only for the test's child programs leaves the variable alone.

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace kalimo::test {

class PrivateBus {
public:
    enum class For { ThisProcess, ChildrenOnly };
    explicit PrivateBus(For use = For::ThisProcess) {
        FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!p) return;
        char line[512] = {};
        if (std::fgets(line, sizeof line, p)) address_ = trim(line);
        if (std::fgets(line, sizeof line, p)) pid_ = std::atoi(line);
        ::pclose(p);
        if (!address_.empty() && use == For::ThisProcess) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    bool running() const { return !address_.empty() && pid_ > 0; }
    const std::string& address() const { return address_; }
    QString qAddress() const { return QString::fromStdString(address_); }

private:
    static std::string trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        return s;
    }
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace kalimo::test

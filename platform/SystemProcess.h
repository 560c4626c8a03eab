#pragma once
// The real Process: posix_spawn with an argument list (never a shell), PATH lookup, children in a
// session of their own and reaped in the background so that none is left as a zombie.

#include "core/Process.h"

#include <filesystem>
#include <memory>

namespace kalimo::platform {

class SystemProcess final : public Process {
public:
    // `self` is our own executable (startSelf runs it); empty = /proc/self/exe.
    explicit SystemProcess(std::filesystem::path self = {});
    ~SystemProcess() override;

    std::optional<long> startSelf(const std::string& roleArgument) override;
    std::optional<long> startProgram(const std::string& program, const std::vector<std::string>& args) override;
    bool openUrl(const std::string& pathOrUrl) override;
    std::optional<int> runProgram(const std::string& program, const std::vector<std::string>& args) override;
    void endAfter(long pid, int graceMs) override;

    struct Children;

private:
    std::filesystem::path self_;
    std::shared_ptr<Children> children_;
};

// What openUrl hands to xdg-open: http, https, file and mailto addresses as they are, any other
// address scheme refused (empty), a path made absolute so that it can never read as an option.
std::string openTarget(const std::string& pathOrUrl);

}  // namespace kalimo::platform

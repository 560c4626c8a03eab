#pragma once
// The folder of the program's sockets and single-instance guards, and the guards themselves.
// Whatever lives there is trusted (a lock held there means "Kalimo runs", a socket there is
// talked to), so the folder must be one that only this user can write into: $XDG_RUNTIME_DIR,
// else a private folder of ours under /tmp, never the shared /tmp itself.

#include <filesystem>
#include <string>

namespace kalimo::platform {

// "/tmp/kalimo-UID" ($TMPDIR in place of /tmp when set): where the program's runtime files live
// when $XDG_RUNTIME_DIR is not set.
std::filesystem::path privateRuntimeFolder(unsigned uid);

// Creates `folder` (mode 0700) when missing and accepts it only when it is a real folder (not a
// link) of ours that nobody else may enter. Empty when fine, else why not.
std::string preparePrivateFolder(const std::filesystem::path& folder);

// Accepts an existing folder to trust files in: a real folder (not a link), owned by us, that
// nobody else may write into. Empty when fine, else why not.
std::string checkOwnFolder(const std::filesystem::path& folder);

// The runtime folder: $XDG_RUNTIME_DIR when it is set, absolute and a folder we may trust, else
// the private folder (prepared). *problem says why neither can be used; the path is then the
// private folder, which must not be trusted.
std::filesystem::path runtimeFolder(std::string* problem = nullptr);

// A named single-instance guard (an flock on "NAME.lock" in the runtime folder): the first
// process that asks for a name keeps it until it ends; later ones are refused at once.
enum class InstanceGuard {
    Taken,     // ours until the process ends
    Held,      // another process of ours holds it
    Unusable,  // no trustworthy place for it; *why says why
};
InstanceGuard acquireInstance(const std::string& name, std::string* why);

// True while some process holds the guard `name` (looks without taking it).
bool instanceHeld(const std::string& name);

}  // namespace kalimo::platform

#pragma once
// Where the running program lives.

#include <filesystem>

namespace kalimo::platform {

// Full path of the running executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path executablePath();

}  // namespace kalimo::platform

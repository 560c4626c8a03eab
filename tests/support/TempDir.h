#pragma once
// A fresh temporary folder per test; removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whole-file helpers for fixtures.
std::vector<unsigned char> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);
void writeText(const std::filesystem::path& file, const std::string& text);
std::string readText(const std::filesystem::path& file);

// A plain grey JPEG (every pixel `level`) of the given size, for photo fixtures.
std::vector<unsigned char> greyJpeg(int width, int height, int level = 128);

// Runs a program with arguments (no shell), with extra "NAME=value" environment entries ("NAME"
// alone leaves that variable out).
// Returns its exit status (or -1 when it could not start / died by a signal) and its output.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

}  // namespace kalimo::test

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace kalimo::platform {

std::string systemReason(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : "error " + std::to_string(error);
}

std::string sizeInWords(std::uintmax_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string FileReadStatus::reason() const {
    switch (problem) {
        case FileReadProblem::None: return {};
        case FileReadProblem::Missing: return "no such file";
        case FileReadProblem::NotRegular: return "not a regular file";
        case FileReadProblem::TooLarge: return "the file is too large (more than " + sizeInWords(limit) + ")";
        case FileReadProblem::System: return systemReason(systemError);
    }
    return {};
}

int openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::uintmax_t* size,
                    FileReadStatus* status) {
    FileReadStatus local;
    FileReadStatus& st = status ? *status : local;
    st = FileReadStatus{};
    auto failed = [&](FileReadProblem problem, int error = 0) {
        st.problem = problem;
        st.systemError = error;
        if (problem == FileReadProblem::TooLarge) st.limit = maxBytes;
        return -1;
    };
    if (file.empty()) return failed(FileReadProblem::Missing);
    // O_NONBLOCK makes the open itself return at once on a FIFO without a writer; the type is
    // checked on the open descriptor, so nothing can be swapped in between.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return failed(FileReadProblem::Missing);
        if (error == ENXIO || error == ENODEV || error == EISDIR) return failed(FileReadProblem::NotRegular);
        return failed(FileReadProblem::System, error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(FileReadProblem::System, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(FileReadProblem::NotRegular);
    }
    if (std::uintmax_t(info.st_size) > maxBytes) {
        ::close(fd);
        return failed(FileReadProblem::TooLarge);
    }
    // Plain blocking reads from here on, as every reader expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(FileReadProblem::System, error);
    }
    if (size) *size = std::uintmax_t(info.st_size);
    return fd;
}

int openRegularFile(const std::filesystem::path& file, std::uintmax_t* size, FileReadStatus* status) {
    return openRegularFile(file, std::numeric_limits<std::uintmax_t>::max(), size, status);
}

}  // namespace kalimo::platform

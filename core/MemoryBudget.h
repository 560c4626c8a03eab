#pragma once
// A share of memory that several workers draw from: each takes what its next piece of work needs
// before it starts and gives it back when done, so that workers running side by side never hold
// more than the whole together. A piece that needs more than the whole is refused at once.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kalimo {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t totalBytes) : total_(totalBytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::uint64_t total() const { return total_; }
    // Waits until `bytes` are free and takes them; false at once when they exceed the whole.
    bool acquire(std::uint64_t bytes);
    void release(std::uint64_t bytes);
    // The most that was taken at one time.
    std::uint64_t peak() const;
    std::uint64_t inUse() const;

    // Holds a share for its lifetime.
    class Hold {
    public:
        Hold() = default;
        ~Hold() { reset(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Takes `bytes` of `budget` (giving back what was held first); false when refused.
        bool take(MemoryBudget& budget, std::uint64_t bytes);
        void reset();

    private:
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

private:
    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t used_ = 0;
    std::uint64_t peak_ = 0;
};

}  // namespace kalimo

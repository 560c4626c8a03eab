#include "core/MemoryBudget.h"

#include <algorithm>

namespace kalimo {

bool MemoryBudget::acquire(std::uint64_t bytes) {
    if (bytes > total_) return false;
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return total_ - used_ >= bytes; });
    used_ += bytes;
    peak_ = std::max(peak_, used_);
    return true;
}

void MemoryBudget::release(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        used_ -= std::min(bytes, used_);
    }
    freed_.notify_all();
}

std::uint64_t MemoryBudget::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

std::uint64_t MemoryBudget::inUse() const {
    std::lock_guard lock(mutex_);
    return used_;
}

bool MemoryBudget::Hold::take(MemoryBudget& budget, std::uint64_t bytes) {
    reset();
    if (!budget.acquire(bytes)) return false;
    budget_ = &budget;
    bytes_ = bytes;
    return true;
}

void MemoryBudget::Hold::reset() {
    if (budget_) budget_->release(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

}  // namespace kalimo

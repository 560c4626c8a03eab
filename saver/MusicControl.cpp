#include "saver/MusicControl.h"

#include <chrono>

namespace kalimo {

std::uint32_t musicTickMs() {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string MusicControl::currentSong() const {
    std::lock_guard lock(mutex_);
    return currentSong_;
}

void MusicControl::setCurrentSong(std::string path) {
    std::lock_guard lock(mutex_);
    currentSong_ = std::move(path);
}

std::string MusicControl::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

std::string MusicControl::artist() const {
    std::lock_guard lock(mutex_);
    return artist_;
}

void MusicControl::setTitleAndArtist(std::string title, std::string artist) {
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
    artist_ = std::move(artist);
}

std::vector<std::string> MusicControl::playlist() const {
    std::lock_guard lock(mutex_);
    return playlist_;
}

void MusicControl::setPlaylist(std::vector<std::string> songs) {
    std::lock_guard lock(mutex_);
    playlist_ = std::move(songs);
}

}  // namespace kalimo

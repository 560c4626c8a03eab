#pragma once
// Screen effects: a flight of small sprites laid over every frame.

#include "player/Particle.h"
#include "player/PlayerEngine.h"

#include <array>
#include <random>

namespace kalimo {

// The SCREEN_EFFECT list as the settings page shows it; the index is the stored value.
inline constexpr int kScreenEffectCount = 17;
inline constexpr std::array<const char*, kScreenEffectCount> kScreenEffectNames = {
    "无",   "随机", "雪花", "落叶", "星星", "气球", "彩球", "彩心",  "音符",
    "圣诞", "水果", "蛋糕", "雪糕", "花瓣", "蝴蝶", "瓢虫", "热带鱼"};
inline constexpr int kScreenEffectNone = 0;
inline constexpr int kScreenEffectRandom = 1;
inline constexpr int kParticleKinds = 15;
inline constexpr int kParticleSize = 40;

// Balloons, glass balls, hearts, notes, butterflies and fish rise; the other kinds fall.
bool isRisingKind(int kind);

// Draws the program's particle sheet into the engine's start picture (created black) and sets its
// black key; the host calls it after initDisplay. Returns a surface status.
int loadParticleSheet(PlayerEngine& engine);

// Builds the flight for the SCREEN_EFFECT setting (prepareScenes).
void setupParticles(PlayerEngine& engine);
// Moves every particle one step and draws it onto the composition surface.
void drawParticles(PlayerEngine& engine);

// One motion step of a particle on a W×H output; re-entries draw from `random`.
void moveParticle(Particle& p, int width, int height, std::mt19937& random);

}  // namespace kalimo

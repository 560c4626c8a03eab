#pragma once
// The sprites of a screen effect and the flight they form (30 of one kind, or none).

#include <array>
#include <cstdint>

namespace kalimo {

struct ParticleRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ParticleRect&) const = default;
};

struct Particle {
    std::int32_t column = 0;        // sprite column 0–9
    std::int32_t stepCount = 0;     // frames since the current leg began
    std::int32_t originX = 0, originY = 0;   // start of the current leg
    std::int32_t distance = 0;      // leg length limit, 20–79
    std::int32_t x = 0, y = 0;      // top-left of the 40×40 sprite
    std::int32_t motion = 0;        // 0–5, the same for the whole flight
    std::int32_t angle = 0;         // degrees; screen y grows downwards
    double speed = 0;               // pixels per frame
    std::uint8_t sway = 0;          // 1 mirrors the horizontal direction (motions 0 and 2)
    std::uint8_t alpha = 255;       // used with hardware effects on
    ParticleRect source;            // cell in the sprite sheet
    std::uint8_t kind = 0;          // 1–15 = sheet row + 1
};

struct ParticleFlight {
    static constexpr int kCapacity = 30;
    std::array<Particle, kCapacity> particles{};
    int count = 0;                  // 30, or 0 when there is no effect
};

}  // namespace kalimo

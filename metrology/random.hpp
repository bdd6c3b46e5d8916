// A small, fast generator with a fixed algorithm (xoshiro256**, seeded by splitmix64),
// so that a given seed draws the same numbers with every compiler and library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tav::metrology {

class Xoshiro256 {
 public:
  using State = std::array<std::uint64_t, 4>;
  explicit Xoshiro256(const State& state) : s_{state[0], state[1], state[2], state[3]} {}
  explicit Xoshiro256(std::uint64_t seed) {
    for (std::uint64_t& word : s_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform on [0, 1), in steps of 2^-53.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

// Four generators on one stream, lane j `j * spacing` numbers into it: four draws at a
// time from one stream, each lane reading its own quarter. Word w of lane j is s[w][j].
struct LaneStreams {
  alignas(32) std::array<std::array<std::uint64_t, 4>, 4> s;

  Xoshiro256 lane(std::size_t j) const { return Xoshiro256(Xoshiro256::State{s[0][j], s[1][j], s[2][j], s[3][j]}); }

  static LaneStreams At(std::uint64_t seed, std::uint64_t spacing) {
    LaneStreams out{};
    Xoshiro256 rng(seed);
    for (std::size_t j = 0; j < 4; ++j) {
      const Xoshiro256::State state = rng.state();
      for (std::size_t w = 0; w < 4; ++w) out.s[w][j] = state[w];
      if (j < 3) {
        for (std::uint64_t i = 0; i < spacing; ++i) rng.next();
      }
    }
    return out;
  }
};

}  // namespace tav::metrology

#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>

namespace glimmora::corpus {

// Uniform draws of our own over mt19937_64. The engine's output sequence is fixed by the
// standard, so one seed draws the same corpus with any standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }

    // Uniform in [lo, hi], both inclusive. The modulo bias is far below anything a corpus notices.
    int between(int lo, int hi) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
        return lo + static_cast<int>(next() % span);
    }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    bool chance(double p) { return unit() < p; }

    template <class T>
    const T& pick(std::span<const T> items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }
    template <class T>
    T pick(std::initializer_list<T> items) {
        return *(items.begin() + between(0, static_cast<int>(items.size()) - 1));
    }

private:
    std::mt19937_64 engine_;
};

// An independent stream for image `index`, so an image does not change when the count does.
inline std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (index + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace glimmora::corpus

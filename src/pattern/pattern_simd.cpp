#include "pattern/pattern_simd.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace masstools::detail {

namespace {

#if defined(__x86_64__)

float maximum_tail(const float* sums, std::size_t i, std::size_t count, float max)
{
    for (; i < count; ++i)
        if (sums[i] > max)
            max = sums[i];
    return max;
}

// What each lane does, and what is done after the last whole vector. A cleared slot is
// taken as 0 rather than read.
template <bool Cleared>
float fold_tail(float* sums, const double* source, std::size_t k, std::size_t count, double abundance, float max)
{
    for (std::size_t i = k; i < count; ++i)
        sums[i] = static_cast<float>(static_cast<double>(Cleared ? 0.0f : sums[i]) + abundance * source[i]);
    return maximum_tail(sums, k, count, max);
}

// The least float not below the floor: a float is below the floor exactly when it is
// below this, so quotients are tested without widening them again.
float float_floor()
{
    float f = static_cast<float>(INTENSITY_FLOOR);
    if (static_cast<double>(f) < INTENSITY_FLOOR)
        f = std::nextafter(f, 1.0f);
    return f;
}

std::size_t normalise_tail(const float* sums, std::size_t i, std::size_t count, double max, std::int32_t first_mass,
                           Peak* out, double* widened, std::size_t kept)
{
    for (; i < count; ++i) {
        const float q = static_cast<float>(static_cast<double>(sums[i]) / max);
        if (!(q < INTENSITY_FLOOR)) {
            widened[kept] = static_cast<double>(q);
            out[kept++] = Peak{first_mass + static_cast<std::int32_t>(i), q};
        }
    }
    return kept;
}

// The lanes of a block where only some quotients stay. Every lane is written and only the
// kept ones advance, which saves a hard-to-predict branch a lane; out has room for them all.
std::size_t keep_some(const float* q, unsigned keep, int lanes, std::int32_t mass, Peak* out, double* widened,
                      std::size_t kept)
{
    for (int l = 0; l < lanes; ++l) {
        out[kept] = Peak{mass + l, q[l]};
        widened[kept] = static_cast<double>(q[l]);
        kept += (keep >> l) & 1u;
    }
    return kept;
}

// SSE2, which every x86-64 processor has: two doubles a vector.

// maxps gives its second operand when the first is NaN, as `sum > max` keeps max; so no
// lane holds NaN, and the lanes may be compared in any order.
float lanes_maximum(__m128 m)
{
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(m);
}

void widen_sse2(const Peak* peaks, std::size_t count, double* out)
{
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(peaks + k));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(peaks + k + 2));
        const __m128 i = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_pd(out + k, _mm_cvtps_pd(i));
        _mm_storeu_pd(out + k + 2, _mm_cvtps_pd(_mm_movehl_ps(i, i)));
    }
    for (; k < count; ++k)
        out[k] = static_cast<double>(peaks[k].intensity);
}

template <bool Cleared>
float fold_sse2(float* sums, const double* source, std::size_t count, double abundance)
{
    const __m128d a = _mm_set1_pd(abundance);
    __m128 max = _mm_setzero_ps();
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128 s = Cleared ? _mm_setzero_ps() : _mm_loadu_ps(sums + k);
        const __m128d lo = _mm_add_pd(_mm_cvtps_pd(s), _mm_mul_pd(a, _mm_loadu_pd(source + k)));
        const __m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(s, s)), _mm_mul_pd(a, _mm_loadu_pd(source + k + 2)));
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
        _mm_storeu_ps(sums + k, r);
        max = _mm_max_ps(r, max);
    }
    return fold_tail<Cleared>(sums, source, k, count, abundance, lanes_maximum(max));
}

float maximum_sse2(const float* sums, std::size_t count)
{
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        m0 = _mm_max_ps(_mm_loadu_ps(sums + i), m0);
        m1 = _mm_max_ps(_mm_loadu_ps(sums + i + 4), m1);
    }
    return maximum_tail(sums, i, count, lanes_maximum(_mm_max_ps(m0, m1)));
}

std::size_t normalise_sse2(const float* sums, std::size_t count, float max, std::int32_t first_mass, Peak* out,
                           double* widened)
{
    const __m128 d = _mm_set1_ps(max);
    const __m128 floor = _mm_set1_ps(float_floor());
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // A float quotient: the same bits as the double quotient of the widened floats
        // rounded to float, since a double holds more than twice a float's digits.
        const __m128 q = _mm_div_ps(_mm_loadu_ps(sums + i), d);
        // Not-less-than holds for NaN too, as !(q < floor) does.
        const unsigned keep = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnlt_ps(q, floor)));
        const std::int32_t mass = first_mass + static_cast<std::int32_t>(i);
        if (keep == 0xFu) {
            const __m128 m = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(mass), _mm_setr_epi32(0, 1, 2, 3)));
            _mm_storeu_ps(reinterpret_cast<float*>(out + kept), _mm_unpacklo_ps(m, q));
            _mm_storeu_ps(reinterpret_cast<float*>(out + kept + 2), _mm_unpackhi_ps(m, q));
            _mm_storeu_pd(widened + kept, _mm_cvtps_pd(q));
            _mm_storeu_pd(widened + kept + 2, _mm_cvtps_pd(_mm_movehl_ps(q, q)));
            kept += 4;
        } else if (keep != 0) {
            float lanes[4];
            _mm_storeu_ps(lanes, q);
            kept = keep_some(lanes, keep, 4, mass, out, widened, kept);
        }
    }
    return normalise_tail(sums, i, count, static_cast<double>(max), first_mass, out, widened, kept);
}

// AVX2: four doubles a vector. No FMA is enabled, so a product and its sum stay two roundings.

__attribute__((target("avx2"))) void widen_avx2(const Peak* peaks, std::size_t count, double* out)
{
    const __m256i intensities = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256 p = _mm256_loadu_ps(reinterpret_cast<const float*>(peaks + k));
        _mm256_storeu_pd(out + k, _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(p, intensities))));
    }
    for (; k < count; ++k)
        out[k] = static_cast<double>(peaks[k].intensity);
}

template <bool Cleared>
__attribute__((target("avx2"))) float fold_avx2(float* sums, const double* source, std::size_t count, double abundance)
{
    // The cleared slots' 0 as a vector, widened like any other.
    const auto slots = [sums](std::size_t k) { return Cleared ? _mm_setzero_ps() : _mm_loadu_ps(sums + k); };
    const __m256d a = _mm256_set1_pd(abundance);
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256d s0 = _mm256_cvtps_pd(slots(k));
        const __m256d s1 = _mm256_cvtps_pd(slots(k + 4));
        const __m128 r0 = _mm256_cvtpd_ps(_mm256_add_pd(s0, _mm256_mul_pd(a, _mm256_loadu_pd(source + k))));
        const __m128 r1 = _mm256_cvtpd_ps(_mm256_add_pd(s1, _mm256_mul_pd(a, _mm256_loadu_pd(source + k + 4))));
        _mm_storeu_ps(sums + k, r0);
        _mm_storeu_ps(sums + k + 4, r1);
        m0 = _mm_max_ps(r0, m0);
        m1 = _mm_max_ps(r1, m1);
    }
    if (k + 4 <= count) {
        const __m256d s = _mm256_cvtps_pd(slots(k));
        const __m128 r = _mm256_cvtpd_ps(_mm256_add_pd(s, _mm256_mul_pd(a, _mm256_loadu_pd(source + k))));
        _mm_storeu_ps(sums + k, r);
        m0 = _mm_max_ps(r, m0);
        k += 4;
    }
    return fold_tail<Cleared>(sums, source, k, count, abundance, lanes_maximum(_mm_max_ps(m0, m1)));
}

__attribute__((target("avx2"))) float maximum_avx2(const float* sums, std::size_t count)
{
    __m256 m0 = _mm256_setzero_ps(), m1 = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        m0 = _mm256_max_ps(_mm256_loadu_ps(sums + i), m0);
        m1 = _mm256_max_ps(_mm256_loadu_ps(sums + i + 8), m1);
    }
    const __m256 m = _mm256_max_ps(m0, m1);
    const __m128 halves = _mm_max_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1));
    return maximum_tail(sums, i, count, lanes_maximum(halves));
}

__attribute__((target("avx2"))) std::size_t normalise_avx2(const float* sums, std::size_t count, float max,
                                                           std::int32_t first_mass, Peak* out, double* widened)
{
    const __m256 d = _mm256_set1_ps(max);
    const __m256 floor = _mm256_set1_ps(float_floor());
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // A float quotient: the same bits as the double quotient of the widened floats
        // rounded to float, since a double holds more than twice a float's digits.
        const __m256 q = _mm256_div_ps(_mm256_loadu_ps(sums + i), d);
        const __m128 lo = _mm256_castps256_ps128(q), hi = _mm256_extractf128_ps(q, 1);
        const unsigned keep = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(q, floor, _CMP_NLT_UQ)));
        const std::int32_t mass = first_mass + static_cast<std::int32_t>(i);
        if (keep == 0xFFu) {
            const __m256 m = _mm256_castsi256_ps(
                _mm256_add_epi32(_mm256_set1_epi32(mass), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
            const __m256 a = _mm256_unpacklo_ps(m, q);  // peaks 0, 1 | 4, 5
            const __m256 b = _mm256_unpackhi_ps(m, q);  // peaks 2, 3 | 6, 7
            _mm256_storeu_ps(reinterpret_cast<float*>(out + kept), _mm256_permute2f128_ps(a, b, 0x20));
            _mm256_storeu_ps(reinterpret_cast<float*>(out + kept + 4), _mm256_permute2f128_ps(a, b, 0x31));
            _mm256_storeu_pd(widened + kept, _mm256_cvtps_pd(lo));
            _mm256_storeu_pd(widened + kept + 4, _mm256_cvtps_pd(hi));
            kept += 8;
        } else if (keep != 0) {
            float lanes[8];
            _mm256_storeu_ps(lanes, q);
            kept = keep_some(lanes, keep, 8, mass, out, widened, kept);
        }
    }
    return normalise_tail(sums, i, count, static_cast<double>(max), first_mass, out, widened, kept);
}

constexpr FoldKernels SSE2{widen_sse2, fold_sse2<true>, fold_sse2<false>, maximum_sse2, normalise_sse2};
constexpr FoldKernels AVX2{widen_avx2, fold_avx2<true>, fold_avx2<false>, maximum_avx2, normalise_avx2};

bool supported(FoldLevel level)
{
    switch (level) {
    case FoldLevel::scalar:
    case FoldLevel::sse2:
        return true;
    case FoldLevel::avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

#else

bool supported(FoldLevel level)
{
    return level == FoldLevel::scalar;
}

#endif

FoldLevel detect()
{
    FoldLevel best = FoldLevel::scalar;
    for (FoldLevel level : FOLD_LEVELS)
        if (supported(level))
            best = level;
    return best;
}

}  // namespace

FoldLevel best_fold_level()
{
    static const FoldLevel best = detect();
    return best;
}

bool fold_level_supported(FoldLevel level)
{
    return supported(level);
}

const FoldKernels* fold_kernels(FoldLevel level)
{
#if defined(__x86_64__)
    switch (level) {
    case FoldLevel::scalar:
        return nullptr;
    case FoldLevel::sse2:
        return &SSE2;
    case FoldLevel::avx2:
        return &AVX2;
    }
#endif
    (void)level;
    return nullptr;
}

}  // namespace masstools::detail

// Masks of four bytes of note in a text (for the lexer: the escape, the comment
// opener and the two braces), made for up to 64 bytes at a time: bit j stands for
// the byte at p + j. NarrowMasks compares 16 bytes at a time with what every
// x86-64 has; WideMasks 32 at a time, where the processor has it (has_wide_masks());
// elsewhere, and for the last bytes of a buffer, they go byte by byte. Both give the
// same masks. p must hold `count` readable bytes.
#ifndef ZORVEN_TEX_BYTEMASKS_H_
#define ZORVEN_TEX_BYTEMASKS_H_

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

struct NoteBytes {
  char escape = 0, comment = 0, group_begin = 0, group_end = 0;
};

class NarrowMasks {
 public:
  explicit NarrowMasks(const NoteBytes& bytes)
      : bytes_(bytes)
#if defined(__x86_64__)
        ,
        escape_(_mm_set1_epi8(bytes.escape)),
        comment_(_mm_set1_epi8(bytes.comment)),
        group_begin_(_mm_set1_epi8(bytes.group_begin)),
        group_end_(_mm_set1_epi8(bytes.group_end))
#endif
  {
  }

  /// The mask of the four in the `count` (at most 64) bytes at p.
  inline __attribute__((always_inline)) std::uint64_t operator()(const char* p, std::size_t count) const {
    std::uint64_t mask = 0;
    std::size_t j = 0;
#if defined(__x86_64__)
    if (count == 64) return sixteen(p) | sixteen(p + 16) << 16 | sixteen(p + 32) << 32 | sixteen(p + 48) << 48;
    for (; j + 16 <= count; j += 16) mask |= sixteen(p + j) << j;
#endif
    for (; j < count; ++j) {
      const char c = p[j];
      if (c == bytes_.escape || c == bytes_.comment || c == bytes_.group_begin || c == bytes_.group_end)
        mask |= std::uint64_t{1} << j;
    }
    return mask;
  }

 private:
#if defined(__x86_64__)
  inline __attribute__((always_inline)) std::uint64_t sixteen(const char* p) const {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i same =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, escape_), _mm_cmpeq_epi8(chunk, comment_)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, group_begin_), _mm_cmpeq_epi8(chunk, group_end_)));
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(same))};
  }
#endif

  NoteBytes bytes_;
#if defined(__x86_64__)
  __m128i escape_, comment_, group_begin_, group_end_;
#endif
};

#if defined(__x86_64__)
/// True when the processor compares 32 bytes at a time (AVX2).
inline bool has_wide_masks() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// Only to be made and used in code compiled for AVX2 (target("avx2")).
class WideMasks {
 public:
  __attribute__((target("avx2"))) explicit WideMasks(const NoteBytes& bytes)
      : narrow_(bytes),
        escape_(_mm256_set1_epi8(bytes.escape)),
        comment_(_mm256_set1_epi8(bytes.comment)),
        group_begin_(_mm256_set1_epi8(bytes.group_begin)),
        group_end_(_mm256_set1_epi8(bytes.group_end)) {}

  __attribute__((target("avx2"))) std::uint64_t operator()(const char* p, std::size_t count) const {
    if (count < 64) return narrow_(p, count);
    return thirty_two(p) | thirty_two(p + 32) << 32;
  }

 private:
  __attribute__((target("avx2"))) std::uint64_t thirty_two(const char* p) const {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i same = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(chunk, escape_), _mm256_cmpeq_epi8(chunk, comment_)),
        _mm256_or_si256(_mm256_cmpeq_epi8(chunk, group_begin_), _mm256_cmpeq_epi8(chunk, group_end_)));
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(same))};
  }

  NarrowMasks narrow_;
  __m256i escape_, comment_, group_begin_, group_end_;
};
#endif

#endif  // ZORVEN_TEX_BYTEMASKS_H_

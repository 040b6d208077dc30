/*
 * Computes the SHA-256 digest of a file as lowercase hex without loading the file whole. The file
 * is read in pieces, whole 64-byte blocks go through compress in order, and a shorter remainder is
 * carried to the buffer's start for the next read. At the end the remainder is padded and
 * compressed as one or two last blocks. The eight state words link the blocks, so their order
 * matters.
 */
#include "sha256.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace mcts_ai::learn {

namespace {

// The round constants: the first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr std::array<uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `x` rotated right by n bits, 0 < n < 32.
constexpr uint32_t rotate_right(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into the state.
void compress(std::array<uint32_t, 8>& state, const unsigned char* block) {
    std::array<uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        // Words are read with the highest byte first: bytes 61 62 63 80 (hex) give 0x61626380.
        // Widening each byte first keeps the shift by 24 out of signed int.
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
               uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
    }
    // The block's 16 words are stretched to 64, one for each round; the sums wrap modulo 2^32, as
    // the algorithm requires.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 =
            rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 =
            rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::array<uint32_t, 8> v = state;
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = rotate_right(v[4], 6) ^ rotate_right(v[4], 11) ^ rotate_right(v[4], 25);
        const uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const uint32_t t1 = v[7] + s1 + choice + round_constants[i] + w[i];
        const uint32_t s0 = rotate_right(v[0], 2) ^ rotate_right(v[0], 13) ^ rotate_right(v[0], 22);
        const uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const uint32_t t2 = s0 + majority;
        // The right side is built from the old values before v is assigned, so every word moves
        // down one place without temporaries.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    // The state from before the block is added back in, which chains each block to those before
    // it.
    for (int i = 0; i < 8; ++i) {
        state[i] += v[i];
    }
}

}  // namespace

std::optional<std::string> file_sha256(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::array<uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t length = 0;
    size_t pending = 0;  // bytes of an unfinished block at the start of the buffer
    for (;;) {
        const size_t got = std::fread(buffer.data() + pending, 1, buffer.size() - pending, file);
        length += got;
        pending += got;
        size_t used = 0;
        // With 100 bytes pending, one block is compressed and 36 bytes are carried over, so fewer
        // than 64 are ever left.
        for (; used + 64 <= pending; used += 64) {
            compress(state, buffer.data() + used);
        }
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                  buffer.begin() + static_cast<std::ptrdiff_t>(pending), buffer.begin());
        pending -= used;
        // A short read does not end the loop; only a read of nothing does, which means end of file
        // or an error, told apart below.
        if (got == 0) {
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    // The padding: a one bit, zeros, and the length in bits in the last eight bytes.
    buffer[pending++] = 0x80;
    // The 0x80 byte is already counted in pending. A remainder of 55 bytes makes 56 and fits one
    // block with the length; 56 bytes makes 57 and needs a second.
    const size_t padded = pending + 8 <= 64 ? 64 : 128;
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(pending),
              buffer.begin() + static_cast<std::ptrdiff_t>(padded), 0);
    for (int i = 0; i < 8; ++i) {
        // The length is stored with its lowest byte last: a 3-byte file has 24 bits, so the final
        // byte is 0x18.
        buffer[padded - 1 - static_cast<size_t>(i)] =
            static_cast<unsigned char>((length * 8) >> (8 * i));
    }
    for (size_t used = 0; used < padded; used += 64) {
        compress(state, buffer.data() + used);
    }
    std::string digest;
    for (const uint32_t word : state) {
        char part[9];
        // Leading zeros are kept, so each word gives eight digits and the digest has 64.
        std::snprintf(part, sizeof part, "%08x", word);
        digest += part;
    }
    return digest;
}

}  // namespace mcts_ai::learn

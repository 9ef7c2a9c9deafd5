/*
 * Builds PNG files in memory without an image library. Pixel rows are generated, wrapped in a zlib
 * stream of stored (uncompressed) deflate blocks, and framed as IHDR, IDAT and IEND chunks, each
 * closed by a CRC-32. phoneScreenPng takes its colour from std::hash of the seed, so one seed
 * gives the same picture within the same standard-library build. base64 encodes bytes with the
 * standard alphabet and "=" padding.
 */
#include "png_picture.h"

#include <array>
#include <cstdint>
#include <functional>

namespace standin {

namespace {

std::uint32_t crc32(const std::string& bytes) {
    // The 256-entry table is built once, on the first call, from the reflected CRC-32 polynomial
    // 0xEDB88320.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end gives the standard CRC-32 that PNG chunks
    // use.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

// The length field counts only the data, while the CRC covers the type plus the data. `type` must
// point at 4 characters.
void chunk(std::string& png, const char* type, const std::string& data) {
    putBigEndian(png, std::uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putBigEndian(png, crc32(typed));
}

// zlib stream of stored (uncompressed) blocks: no compressor needed for a few kilobytes.
std::string storedZlib(const std::string& raw) {
    // The zlib header says deflate with a 32K window. 0x7801 is 30721 = 31 × 991, which satisfies
    // the zlib check that the header is a multiple of 31.
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    // The do-while loop ensures that even empty input emits one final stored block of length 0.
    do {
        // A stored block holds at most 65535 bytes. The default 72×128 picture has 128 × (1 + 216)
        // = 27776 raw bytes, so it fits in one block.
        const std::size_t len = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + len == raw.size();
        out.push_back(char(last ? 1 : 0));
        out.push_back(char(len & 0xFF));
        out.push_back(char(len >> 8));
        // NLEN is the ones' complement of LEN, and both are written low byte first.
        out.push_back(char(~len & 0xFF));
        out.push_back(char((~len >> 8) & 0xFF));
        out.append(raw, at, len);
        at += len;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes, appended big-endian after the blocks. Reducing modulo
    // 65521 on every byte keeps both sums from overflowing.
    std::uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string phoneScreenPng(const std::string& seed, int width, int height) {
    const std::size_t hash = std::hash<std::string>{}(seed);
    // Each channel falls in 60..199. For example, hash % 140 == 0 gives r = 60 in the body and 30
    // in the status bar.
    const int r = 60 + int(hash % 140), g = 60 + int((hash >> 8) % 140), b = 60 + int((hash >> 16) % 140);
    std::string raw;
    raw.reserve(std::size_t(height) * (1 + 3 * std::size_t(width)));
    for (int y = 0; y < height; ++y) {
        // Every scanline starts with filter byte 0, meaning no filtering, followed by width RGB
        // triples.
        raw.push_back('\0');
        // With the default height of 128, the bar covers rows 0 to 11.
        const bool bar = y < height / 10;  // a darker status bar on top, as on a phone
        for (int x = 0; x < width; ++x) {
            const int shade = bar ? 2 : 1;
            raw.push_back(char(r / shade));
            raw.push_back(char(g / shade));
            // Blue grows by 1 every 4 rows and is capped at 255. Row 127 adds 31.
            raw.push_back(char(std::min(255, b / shade + y / 4)));
        }
    }
    std::string header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", {});
    return png;
}

std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves exactly the encoded size: 4 characters for each started group of 3 bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Whole 3-byte groups become 4 characters. One leftover byte gives 2 characters plus "==", and
    // two leftover bytes give 3 characters plus "=". For example, "M" encodes as "TQ==".
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t((unsigned char)bytes[i]) << 16 |
                                std::uint32_t((unsigned char)bytes[i + 1]) << 8 | (unsigned char)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out.push_back(alphabet[(n >> k) & 63]);
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t((unsigned char)bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t((unsigned char)bytes[i + 1]) << 8;
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace standin

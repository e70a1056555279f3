// zol-font-table FONT.psf[.gz] OUT.cpp: the 8 x 16 glyphs that the emulated
// BIOS loads into plane 2 for its text mode, in code page 437's order, taken
// from a Linux console font at build time and written out as a C++ table.
//
// The console fonts order their glyphs as they like and say by a Unicode
// table which characters each glyph stands for, so each of the 256 codes
// of code page 437 is looked up by its Unicode character. A code the font
// has no glyph for gets the block element it names where it is one (they
// are plain geometry: halves and shades of the cell), else a blank cell.
// Only the C standard library and zlib (for the .gz) are used: this runs on
// the build machine before anything else of the emulated PC is built.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int cellHeight = 16;
using Glyph = std::array<uint8_t, cellHeight>;

// The Unicode character of each code of code page 437, the control codes
// 01h-1Fh and 7Fh as the PC's character generator shows them.
constexpr std::array<uint16_t, 256> codePage437{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The block elements as cells: which rows and columns they fill, or a shade
// (every fourth, second or three in four dots).
bool blockElement(uint16_t c, Glyph& g) {
    auto fill = [&g](int top, int bottom, uint8_t bits) {
        g.fill(0);
        for (int y = top; y < bottom; ++y) g[y] = bits;
    };
    switch (c) {
    case 0x2588: fill(0, 16, 0xFF); return true;  // full block
    case 0x2580: fill(0, 8, 0xFF); return true;   // upper half
    case 0x2584: fill(8, 16, 0xFF); return true;  // lower half
    case 0x258C: fill(0, 16, 0xF0); return true;  // left half
    case 0x2590: fill(0, 16, 0x0F); return true;  // right half
    case 0x2591:                                  // light shade
        for (int y = 0; y < 16; ++y) g[y] = y % 2 ? 0x22 : 0x88;
        return true;
    case 0x2592:                                  // medium shade
        for (int y = 0; y < 16; ++y) g[y] = y % 2 ? 0x55 : 0xAA;
        return true;
    case 0x2593:                                  // dark shade
        for (int y = 0; y < 16; ++y) g[y] = y % 2 ? 0xDD : 0x77;
        return true;
    default: return false;
    }
}

bool readAll(const char* path, std::vector<uint8_t>& bytes) {
    gzFile in = gzopen(path, "rb");  // reads plain files as they are
    if (!in) return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = n == 0;
    gzclose(in);
    return ok;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One UTF-8 character at p (below end), advancing p; -1 when malformed.
long utf8(const uint8_t*& p, const uint8_t* end) {
    const uint8_t b = *p++;
    int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return -1;
    long c = more == 0 ? b : b & (0x3F >> more);
    for (; more > 0; --more) {
        if (p == end || (*p & 0xC0) != 0x80) return -1;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

struct Font {
    int glyphs = 0, height = 0, width = 0;
    size_t bytesPerGlyph = 0;
    const uint8_t* data = nullptr;
    std::map<long, int> glyphOf;  // Unicode character -> glyph
};

// PSF version 1 or 2, with its Unicode table.
bool parse(const std::vector<uint8_t>& f, Font& font, std::string& error) {
    if (f.size() >= 4 && f[0] == 0x36 && f[1] == 0x04) {
        const uint8_t mode = f[2];
        font.glyphs = mode & 1 ? 512 : 256;
        font.height = f[3];
        font.width = 8;
        font.bytesPerGlyph = font.height;
        const size_t table = 4 + font.bytesPerGlyph * font.glyphs;
        if (!(mode & 2) || f.size() < table) {
            error = "a PSF 1 font without a Unicode table, or cut short";
            return false;
        }
        font.data = f.data() + 4;
        int g = 0;
        bool sequence = false;
        for (size_t i = table; i + 1 < f.size() && g < font.glyphs; i += 2) {
            const unsigned v = f[i] | f[i + 1] << 8;
            if (v == 0xFFFF) {
                ++g;
                sequence = false;
            } else if (v == 0xFFFE) {
                sequence = true;  // combining sequences follow: not single characters
            } else if (!sequence) {
                font.glyphOf.emplace(v, g);
            }
        }
        return true;
    }
    if (f.size() >= 32 && le32(f.data()) == 0x864AB572u) {
        const uint32_t header = le32(&f[8]), flags = le32(&f[12]);
        font.glyphs = static_cast<int>(le32(&f[16]));
        font.bytesPerGlyph = le32(&f[20]);
        font.height = static_cast<int>(le32(&f[24]));
        font.width = static_cast<int>(le32(&f[28]));
        const size_t table = header + font.bytesPerGlyph * static_cast<size_t>(font.glyphs);
        if (!(flags & 1) || f.size() < table) {
            error = "a PSF 2 font without a Unicode table, or cut short";
            return false;
        }
        font.data = f.data() + header;
        const uint8_t* p = f.data() + table;
        const uint8_t* end = f.data() + f.size();
        int g = 0;
        bool sequence = false;
        while (p < end && g < font.glyphs) {
            if (*p == 0xFF) {
                ++p;
                ++g;
                sequence = false;
            } else if (*p == 0xFE) {
                ++p;
                sequence = true;
            } else {
                const long c = utf8(p, end);
                if (c < 0) {
                    error = "a malformed Unicode table";
                    return false;
                }
                if (!sequence) font.glyphOf.emplace(c, g);
            }
        }
        return true;
    }
    error = "not a PSF font";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zol-font-table FONT.psf[.gz] OUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!readAll(argv[1], bytes)) {
        std::fprintf(stderr, "zol-font-table: cannot read %s\n", argv[1]);
        return 1;
    }
    Font font;
    std::string error;
    if (!parse(bytes, font, error)) {
        std::fprintf(stderr, "zol-font-table: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (font.width != 8 || font.height != cellHeight) {
        std::fprintf(stderr, "zol-font-table: %s: glyphs of %d x %d, not 8 x 16\n", argv[1], font.width, font.height);
        return 1;
    }
    std::array<Glyph, 256> table{};
    std::string made, blank;
    for (int code = 1; code < 256; ++code) {
        const uint16_t c = codePage437[code];
        const auto found = font.glyphOf.find(c);
        char name[8];
        std::snprintf(name, sizeof name, " %02X", code);
        if (found != font.glyphOf.end()) {
            std::memcpy(table[code].data(), font.data + font.bytesPerGlyph * found->second, cellHeight);
        } else if (blockElement(c, table[code])) {
            made += name;
        } else {
            blank += name;
        }
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "zol-font-table: cannot write %s\n", argv[2]);
        return 1;
    }
    const char* base = std::strrchr(argv[1], '/');
    std::fprintf(out,
                 "// Made at build time by zol-font-table from %s: do not edit.\n"
                 "// Block elements drawn by the tool:%s\n// Blank, not in the font:%s\n"
                 "#include \"platform/emu/font.h\"\n\nnamespace emu {\n\n"
                 "const std::array<std::array<uint8_t, 16>, 256> textFont{{\n",
                 base ? base + 1 : argv[1], made.empty() ? " none" : made.c_str(),
                 blank.empty() ? " none" : blank.c_str());
    for (const Glyph& g : table) {
        std::fputs("    {{", out);
        for (int y = 0; y < cellHeight; ++y) std::fprintf(out, "%s0x%02X", y ? ", " : "", g[y]);
        std::fputs("}},\n", out);
    }
    std::fputs("}};\n\n}  // namespace emu\n", out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "zol-font-table: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

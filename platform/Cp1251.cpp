#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantrel {

namespace {

// The upper half of the code page, bytes 0x80 to 0xFF; the lower half is ASCII. 0x98 has no
// character in the code page and keeps its own value, so every byte decodes to something.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // 0xF8
};

// All 256 bytes, so decoding is one lookup per byte without a branch.
constexpr std::array<char16_t, 256> MakeDecodeTable()
{
    std::array<char16_t, 256> table{};
    for (std::size_t i = 0; i < 0x80; ++i)
        table[i] = static_cast<char16_t>(i);
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
        table[0x80 + i] = kUpperHalf[i];
    return table;
}

constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

struct UpperEntry {
    char16_t character;
    unsigned char byte;
};

// The upper half ordered by character, for the way back.
constexpr std::array<UpperEntry, 128> MakeReverseTable()
{
    std::array<UpperEntry, 128> table{};
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
        table[i] = {kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(table.begin(), table.end(),
              [](const UpperEntry& a, const UpperEntry& b) { return a.character < b.character; });
    return table;
}

constexpr std::array<UpperEntry, 128> kReverse = MakeReverseTable();

constexpr char kUnmappable = '?';

// The basic Cyrillic letters А to я are the bytes 0xC0 to 0xFF in order; they make up most
// of a Russian text, so they skip the search.
constexpr char16_t kFirstCyrillic = 0x0410;
constexpr char16_t kLastCyrillic = 0x044F;

char EncodeUpper(char16_t c)
{
    if (c >= kFirstCyrillic && c <= kLastCyrillic)
        return static_cast<char>(0xC0 + (c - kFirstCyrillic));
    const auto found =
        std::lower_bound(kReverse.begin(), kReverse.end(), c,
                         [](const UpperEntry& e, char16_t value) { return e.character < value; });
    if (found != kReverse.end() && found->character == c)
        return static_cast<char>(found->byte);
    return kUnmappable;
}

} // namespace

QString DecodeCp1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    DecodeCp1251Into(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

void DecodeCp1251Into(QByteArrayView bytes, char16_t* out)
{
    for (const char b : bytes)
        *out++ = kDecode[static_cast<unsigned char>(b)];
}

QByteArray EncodeCp1251(QStringView text)
{
    QByteArray bytes;
    AppendCp1251(bytes, text);
    return bytes;
}

void AppendCp1251(QByteArray& bytes, QStringView text)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char* const end = EncodeCp1251Into(text, bytes.data() + start);
    bytes.truncate(end - bytes.constData());
}

char* EncodeCp1251Into(QStringView text, char* out)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        // A character beyond the basic plane is one character in two code units: one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < size &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        *out++ = EncodeUpper(c);
    }
    return out;
}

} // namespace vantrel

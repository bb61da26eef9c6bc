#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vantrel {

// Reports, snapshot files and .set files are 8-bit text in the Windows-1251 code page, the one
// the program's users write Russian in. The table maps every byte to exactly one character and
// back (0x98, which the code page leaves undefined, stands for U+0098), so any byte sequence
// survives decoding and encoding unchanged.
QString DecodeCp1251(QByteArrayView bytes);

// The same into memory of the caller's, which must have room for bytes.size() characters.
void DecodeCp1251Into(QByteArrayView bytes, char16_t* out);
// Characters that the code page cannot hold are written as "?", as Windows' own conversion does.
QByteArray EncodeCp1251(QStringView text);
// The same, appended to bytes.
void AppendCp1251(QByteArray& bytes, QStringView text);
// The same into memory of the caller's with room for text.size() bytes; gives the end of what
// was written (a character beyond the basic plane takes two code units and one byte).
char* EncodeCp1251Into(QStringView text, char* out);

} // namespace vantrel

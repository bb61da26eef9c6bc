/*
 * Runs DecodeCp1251 and EncodeCp1251 against each other: all 256 byte values in one array, then
 * single bytes against their known characters, then a line of Russian text. Characters the code
 * page lacks are checked in the encoding direction alone, since a question mark cannot be turned
 * back. The tests share no state. A test with a _data partner runs once for each row the partner
 * adds.
 */
#include "platform/Cp1251.h"

#include <QSet>
#include <QTest>

using namespace vantrel;

class TestCp1251 : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesDecodeAndEncode();
    void bytesDecodeToTheirCharacters_data();
    void bytesDecodeToTheirCharacters();
    void charactersOutsideTheCodePageBecomeQuestionMarks_data();
    void charactersOutsideTheCodePageBecomeQuestionMarks();
    void russianTextKeepsItsBytes();
};

void TestCp1251::everyByteSurvivesDecodeAndEncode()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));

    const QString decoded = DecodeCp1251(all);
    // One character per byte, the NUL at index 0 included; a decoder that stopped at it would give
    // 0 here.
    QCOMPARE(decoded.size(), 256);
    // Distinct characters for distinct bytes: nothing collapses on the way back.
    QCOMPARE(QSet<QChar>(decoded.begin(), decoded.end()).size(), 256);
    QCOMPARE(EncodeCp1251(decoded), all);
}

void TestCp1251::bytesDecodeToTheirCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("nul") << 0x00 << 0x0000;
    QTest::newRow("ASCII letter") << 0x41 << 0x0041;
    QTest::newRow("last ASCII") << 0x7F << 0x007F;
    QTest::newRow("first of upper half, Dje") << 0x80 << 0x0402;
    QTest::newRow("euro sign") << 0x88 << 0x20AC;
    // Unless 0x98 had a character of its own, the round trip over 256 distinct bytes could not
    // hold.
    QTest::newRow("undefined 0x98 keeps its value") << 0x98 << 0x0098;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("Ukrainian Ghe with upturn") << 0xA5 << 0x0490;
    QTest::newRow("capital Yo") << 0xA8 << 0x0401;
    QTest::newRow("small ghe with upturn") << 0xB4 << 0x0491;
    QTest::newRow("small yo") << 0xB8 << 0x0451;
    QTest::newRow("numero sign") << 0xB9 << 0x2116;
    QTest::newRow("capital A") << 0xC0 << 0x0410;
    QTest::newRow("capital Ya") << 0xDF << 0x042F;
    QTest::newRow("small a") << 0xE0 << 0x0430;
    QTest::newRow("small ya") << 0xFF << 0x044F;
}

void TestCp1251::bytesDecodeToTheirCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, character);

    // The count form gives a length of 1 even for byte 0x00.
    const QByteArray bytes(1, static_cast<char>(byte));
    const QString text(QChar(static_cast<char16_t>(character)));
    QCOMPARE(DecodeCp1251(bytes), text);
    QCOMPARE(EncodeCp1251(text), bytes);
}

void TestCp1251::charactersOutsideTheCodePageBecomeQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Latin u with diaeresis")
        << QStringLiteral("M\u00FCller") << QByteArray("M?ller");
    QTest::newRow("Greek alpha between Cyrillic")
        << QStringLiteral("\u0430\u03B1\u044F") << QByteArray("\xE0?\xFF");
    QTest::newRow("CJK") << QStringLiteral("\u4E2D") << QByteArray("?");
    // The four UTF-8 bytes become a surrogate pair, so the text has four UTF-16 units but encodes
    // to three bytes.
    QTest::newRow("character beyond the basic plane is one mark")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TestCp1251::charactersOutsideTheCodePageBecomeQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(EncodeCp1251(text), bytes);
}

// The byte literal is broken after \xB9 because a hex escape swallows each hex digit that follows;
// joined, it would read \xB95.
void TestCp1251::russianTextKeepsItsBytes()
{
    // "Ёжик №5; ёлка=1" as written by a Russian Windows.
    const QByteArray bytes("\xA8\xE6\xE8\xEA \xB9"
                           "5; \xB8\xEB\xEA\xE0=1");
    const QString text = QStringLiteral("Ёжик №5; ёлка=1");

    QCOMPARE(DecodeCp1251(bytes), text);
    QCOMPARE(EncodeCp1251(text), bytes);
    // A null and an empty string compare equal in Qt, so this checks the length and not nullness.
    QCOMPARE(DecodeCp1251(QByteArray()), QString());
    QCOMPARE(EncodeCp1251(QString()), QByteArray());
}

QTEST_GUILESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"

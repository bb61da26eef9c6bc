#pragma once

#include "platform/LargeBuffer.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// The pass list's columns. Column 1 is a row's own text (the pass number), columns 2 to 7 its
// sub-items 1 to 6 (the six result figures), column 8 the hidden sort-key column.
namespace PassColumn {
inline constexpr int Pass = 1;
inline constexpr int Profit = 2;
inline constexpr int TotalTrades = 3;
inline constexpr int ProfitFactor = 4;
inline constexpr int ExpectedPayoff = 5;
inline constexpr int Drawdown = 6;
inline constexpr int DrawdownPercent = 7;
inline constexpr int SortKey = 8;
inline constexpr int VisibleCount = 7;
} // namespace PassColumn

// Sub-item numbers of the figures (column k + 1 is sub-item k).
namespace PassSubItem {
inline constexpr int Profit = 1;
inline constexpr int TotalTrades = 2;
inline constexpr int ProfitFactor = 3;
inline constexpr int ExpectedPayoff = 4;
inline constexpr int Drawdown = 5;
inline constexpr int DrawdownPercent = 6;
inline constexpr int FigureCount = 6;
} // namespace PassSubItem

// The captions of the seven visible columns, in order.
extern const std::array<QString, PassColumn::VisibleCount> PassColumnCaptions;
// The caption of the hidden eighth column that holds sort keys.
QString SortKeyColumnCaption();
// The sort kind every visible column carries in its tag: a number with four decimals.
inline constexpr int PassColumnSortType = 4;

// The pass number of a row: the whole part of its text read as a locale number.
std::optional<double> PassNumber(QStringView itemText, QStringView decimalSeparator);

// Parameter texts made when they are asked for rather than stored. An XML export keeps its inputs
// as columns: a text naming every input of the header for each pass would, for a wide export
// whose passes hold few of them, take many times the file.
class PassParameterSource {
public:
    virtual ~PassParameterSource() = default;
    // The parameter text of the pass with that number, or nothing when the source has no such
    // pass. The same number always gives the same text.
    virtual std::optional<QString> Text(qint64 passNumber) const = 0;
};

// The parameter texts of the passes, one place for each pass number from 0 to 99999. Nothing can
// be stored or found for another pass number. Entries are only ever overwritten, never cleared.
// A source, while one is set, is asked first: what it has for a pass number with a place is the
// pass's text, and only a pass it does not have is looked up among the stored texts.
//
// The texts lie in a few large blocks of bytes, as the report's own bytes in the Windows-1251
// table where they came from a report (or could be written so), so a pass costs its text's size
// and no object of its own, and a text once stored is never moved while others arrive.
class PassParameters {
public:
    static constexpr int Size = 100000;

    PassParameters();

    // Whether pass numbers of 100,000 and more get places too, as the passes of an XML export
    // need (their numbers can be large and sparse). Switching it changes only those places,
    // which are emptied; the table of 0 to 99999 stays as it is.
    void AcceptAnyPassNumber(bool accept);

    // The source asked before the stored texts; none (nullptr) at first and after a reset.
    void SetSource(std::shared_ptr<const PassParameterSource> source)
    {
        source_ = std::move(source);
    }
    const std::shared_ptr<const PassParameterSource>& Source() const { return source_; }

    // Stores the text at the row's pass number; nothing happens when it has no place.
    void Store(QStringView itemText, QStringView decimalSeparator, const QString& parameterText);
    // The same for a text given as bytes in the Windows-1251 table.
    void StoreBytes(QStringView itemText, QStringView decimalSeparator, QByteArrayView cp1251);
    // The text stored for the row's pass number, or the empty text.
    QString LookUp(QStringView itemText, QStringView decimalSeparator) const;
    QString At(int index) const;
    // Bytes of the stored texts still in use, for the memory budget (what a source makes is not).
    std::size_t StoredBytes() const { return storedBytes_ - wastedBytes_; }

private:
    friend class PassParameterWriter;

    struct Entry {
        const char* bytes = nullptr;
        std::uint32_t length = 0; // in bytes
        std::uint32_t block = 0;  // the block that holds the bytes
        bool wide = false;        // UTF-16 code units rather than Windows-1251 bytes
    };

    // The place of a pass number: 0 to 99999 in the table, larger ones (when accepted) beyond.
    std::optional<qint64> slot(QStringView itemText, QStringView decimalSeparator) const;
    Entry& entryAt(qint64 index);
    const Entry* findEntry(qint64 index) const;
    void put(qint64 index, QByteArrayView bytes, bool wide);
    // put in two steps: the bytes are copied into the blocks (they count as in use from then
    // on), and the entry is written at its place later. No compaction may run in between.
    Entry keep(QByteArrayView bytes, bool wide);
    void place(qint64 index, const Entry& entry);
    // Where the entry of a place in the table lies, to be fetched into the cache before place.
    const void* placeAddress(qint64 index) const;
    // Lets go of an entry's bytes; a block none of whose bytes are in use any more is freed.
    void release(const Entry& entry);
    static QString textOf(const Entry& entry);
    void compactIfWasteful();

    // Texts are appended to the last block; one that does not fit starts a block of its own size
    // or more. A block whose texts were all overwritten (a load over a load) goes at once, so a
    // new report's texts take the place of the old ones without copying anything.
    static constexpr std::size_t BlockBytes = std::size_t(4) << 20;
    // Blocks are large buffers: a load fills tens of megabytes of parameter texts.
    struct Block {
        LargeBufferBytes bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
        std::size_t live = 0; // bytes of entries that still point here
    };

    std::shared_ptr<const PassParameterSource> source_;
    std::vector<Entry> entries_;
    std::unordered_map<qint64, Entry> beyond_;
    bool acceptAny_ = false;
    std::vector<Block> blocks_;
    std::size_t storedBytes_ = 0;
    std::size_t wastedBytes_ = 0;
};

// Stores many parameter texts into a table one after another, as PassParameters::StoreBytes
// does, but without waiting on memory for each: the passes of a report come in no order of their
// numbers, so each text's place in the table is far from the last one's. The place is fetched
// while the next few texts are copied, and written after them. The table holds every text stored
// once Flush has run (the destructor runs it too); until then it must not be read.
class PassParameterWriter {
public:
    explicit PassParameterWriter(PassParameters& table) : table_(table) {}
    ~PassParameterWriter() { Flush(); }
    PassParameterWriter(const PassParameterWriter&) = delete;
    PassParameterWriter& operator=(const PassParameterWriter&) = delete;

    void StoreBytes(QStringView itemText, QStringView decimalSeparator, QByteArrayView cp1251);
    void Flush();

private:
    // Enough texts ahead for a fetch from main memory to arrive before its place is written.
    static constexpr std::size_t Depth = 16;
    struct Pending {
        qint64 index = 0;
        PassParameters::Entry entry;
    };

    PassParameters& table_;
    std::array<Pending, Depth> pending_{};
    std::size_t first_ = 0; // the oldest pending text
    std::size_t count_ = 0;
};

} // namespace vantrel

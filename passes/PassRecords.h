#pragma once

#include "passes/ParameterTexts.h"
#include "passes/PassColumns.h"
#include "passes/PassList.h"
#include "passes/RecordTextPlaces.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantrel {

// The passes of one load as the program keeps them: per record the seven texts of the list's
// columns 1 to 7 and the record's own parameter text, whatever its pass number. Made once by a
// PassRecordsBuilder and never changed after: the numbers, inputs and further figures are made
// on first use, once, under a lock, so any number of threads may read one object at a time.
class PassRecords final : public PassColumns {
public:
    // A text made for a record when it is asked for (an XML export's inputs and figures come
    // from its cells): the same record always gives the same text.
    using RecordText = std::function<QString(std::size_t record)>;
    // A further figure: its caption and its text of a record, "." as the decimal mark, empty
    // where the record has none.
    struct FurtherSource {
        QString name;
        RecordText text;
    };

    std::size_t RecordCount() const override { return count_; }
    QString Text(std::size_t record, int column) const override
    {
        return TextView(record, column).toString();
    }
    // The same without a copy, valid while the object lives.
    QStringView TextView(std::size_t record, int column) const;
    const std::vector<double>& Numbers(int column, QStringView decimalSeparator) const override;
    QString ParameterText(std::size_t record) const override;
    const std::vector<InputColumn>& Inputs(QStringView decimalSeparator) const override;
    const std::vector<FurtherFigure>& FurtherFigures() const override;

    // The first record whose pass text (column 1) is this one, or none; made for the first
    // question, kept after.
    std::optional<std::size_t> FirstRecordOfPass(QStringView passText) const;
    // How many further figures there are, and the caption of one, without making their numbers.
    std::size_t FurtherFigureCount() const { return furtherSources_.size(); }
    QString FurtherFigureName(std::size_t figure) const
    {
        return figure < furtherSources_.size() ? furtherSources_[figure].name : QString();
    }
    // Further figure f's text of the record as its source wrote it ("." as the decimal mark),
    // empty where the record has none.
    QString FurtherFigureText(std::size_t figure, std::size_t record) const override;
    // Whether the record's parameter text is made on demand rather than kept.
    bool ParametersMade() const { return static_cast<bool>(madeParameter_); }
    // Bytes of texts kept, for the memory budget (what is made on demand is not).
    std::size_t StoredBytes() const;

private:
    friend class PassRecordsBuilder;
    PassRecords() = default;

    std::size_t count_ = 0;
    std::vector<char16_t> chars_;
    // The texts when they lie in a buffer shared with the list (see SetTexts), else chars_.
    std::shared_ptr<const std::vector<char16_t>> sharedChars_;
    const char16_t* texts_ = nullptr;
    RecordTextPlaces places_;
    ParameterTexts parameters_;
    RecordText madeParameter_;
    std::vector<FurtherSource> furtherSources_;

    // Made on first use. Entries of a map are never moved, so a reference handed out stays.
    mutable std::mutex lock_;
    mutable std::map<std::pair<int, QString>, std::vector<double>> numbers_;
    mutable std::map<QString, std::vector<InputColumn>> inputs_;
    mutable std::optional<std::vector<FurtherFigure>> further_;
    // Views into the texts, which never move.
    mutable std::optional<QHash<QStringView, std::size_t>> firstOfPass_;
};

// Makes a PassRecords record by record, in reading order.
class PassRecordsBuilder {
public:
    PassRecordsBuilder();

    // Room for this many more records and text characters; only a hint.
    void Reserve(std::size_t records, std::size_t characters);
    // The room past the records held in the arrays kept per record, as places in memory, for a
    // reader that has their pages taken ahead of its appends on another thread (see
    // PassList::Room): valid until the room is outgrown, never to be written through.
    std::vector<PassList::RoomAhead::Part> Room() const;
    // Appends records from texts side by side: seven texts per record, lengths[i] characters of
    // chars each, one after the other.
    void AppendTexts(const char16_t* chars, const std::uint32_t* lengths, std::size_t records);
    // Appends records whose texts are not copied but given later by SetTexts: seven text
    // lengths per record.
    void AppendLengths(const std::uint32_t* lengths, std::size_t records);
    // The characters of the texts appended by length, one after the other from the first
    // record's: a list's own buffer (PassList::ShareTexts), kept alive by the records. False,
    // changing nothing, when it is too short for them or records were appended with their texts.
    bool SetTexts(std::shared_ptr<const std::vector<char16_t>> chars);
    // Whether records were appended by length and wait for SetTexts.
    bool AwaitsTexts() const { return byLength_ && !records_->sharedChars_; }
    // Appends one record from its seven texts.
    void AppendRecord(const std::array<QStringView, LastPassTextColumn>& texts);
    // The parameter text of the next record that has none yet, as bytes in the Windows-1251
    // table, or as a text.
    void AppendParameterBytes(QByteArrayView cp1251);
    void AppendParameterText(const QString& text);
    // Instead of kept parameter texts: every record's made on demand.
    void SetMadeParameters(PassRecords::RecordText text);
    void SetFurtherFigures(std::vector<PassRecords::FurtherSource> figures);
    std::size_t RecordCount() const { return records_->count_; }

    // The records made; a record without a parameter text of its own has the empty one, and
    // records appended by length whose texts never came have empty texts. The builder is empty
    // after.
    std::shared_ptr<const PassRecords> Finish();

private:
    std::shared_ptr<PassRecords> records_;
    bool byLength_ = false;
    ParameterTextsBuilder parameters_;
};

} // namespace vantrel

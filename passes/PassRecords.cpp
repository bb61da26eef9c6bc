#include "passes/PassRecords.h"

#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

namespace vantrel {

namespace {

constexpr std::size_t TextsPerRecord = LastPassTextColumn;
// From this many records on the inputs are parsed in parts side by side.
constexpr std::size_t PartedInputsFrom = 20'000;

// The parts a column of `records` is made in side by side: one per hardware thread for a large
// load, else one.
std::size_t PartsFor(std::size_t records)
{
    return records < PartedInputsFrom
               ? 1
               : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 14);
}

double NumberOf(QStringView text, QStringView decimalSeparator)
{
    if (const std::optional<double> value = LocaleNumber(text, decimalSeparator))
        return *value;
    if (decimalSeparator != u".") {
        if (const std::optional<double> value = LocaleNumber(text, u"."))
            return *value;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

QStringView PassRecords::TextView(std::size_t record, int column) const
{
    if (record >= count_ || column < FirstPassTextColumn || column > LastPassTextColumn)
        return {};
    const auto [begin, length] = places_.Place(record, std::size_t(column - 1));
    return QStringView(texts_ + begin, qsizetype(length));
}

const std::vector<double>& PassRecords::Numbers(int column, QStringView decimalSeparator) const
{
    const std::lock_guard hold(lock_);
    const QString separator = decimalSeparator.toString();
    const auto found = numbers_.find({column, separator});
    if (found != numbers_.end())
        return found->second;
    // The columns of the list's texts are made together, as the analysis window asks for all
    // of them: a record's texts lie side by side, and one pass over them reads each once where
    // a pass per column would read all of them seven times.
    const bool listed = column >= FirstPassTextColumn && column <= LastPassTextColumn;
    const int from = listed ? FirstPassTextColumn : column;
    const int to = listed ? LastPassTextColumn : column;
    const std::size_t threads = PartsFor(count_);
    // Made apart and kept only when whole: memory or a thread refused leaves nothing half made.
    std::vector<std::vector<double>> made(std::size_t(to - from + 1));
    std::vector<PageRange> room;
    for (std::vector<double>& values : made) {
        values.reserve(count_);
        room.push_back({values.data(), count_ * sizeof(double)});
    }
    FillPagesSideBySide(room, threads);
    for (std::vector<double>& values : made)
        values.resize(count_);
    // A large load's records are read in parts side by side, each into its own rows.
    const auto read = [&](std::size_t first, std::size_t end) {
        for (std::size_t record = first; record < end; ++record) {
            for (int c = from; c <= to; ++c)
                made[std::size_t(c - from)][record] =
                    NumberOf(TextView(record, c), decimalSeparator);
        }
    };
    {
        const std::size_t size = (count_ + threads - 1) / threads;
        std::vector<std::future<void>> running;
        for (std::size_t first = size; first < count_; first += size)
            running.push_back(
                std::async(std::launch::async, read, first, std::min(count_, first + size)));
        read(0, std::min(count_, size));
        for (std::future<void>& part : running)
            part.get();
    }
    for (int c = from; c <= to; ++c)
        numbers_[{c, separator}] = std::move(made[std::size_t(c - from)]);
    return numbers_.at({column, separator});
}

QString PassRecords::ParameterText(std::size_t record) const
{
    if (record >= count_)
        return {};
    if (madeParameter_)
        return madeParameter_(record);
    return parameters_.Text(record);
}

const std::vector<InputColumn>& PassRecords::Inputs(QStringView decimalSeparator) const
{
    const std::lock_guard hold(lock_);
    auto [at, made] = inputs_.try_emplace(decimalSeparator.toString());
    if (made) {
        // Each record's text is parsed once: two records of one pass number have texts of
        // their own. Kept texts are read from several threads at once, a part each, one part
        // per hardware thread: the analysis window's open waits for this parse, and the parts
        // are joined in one pass whatever their number. They are read as the pieces they are
        // kept in, each distinct piece parsed once. Texts made on demand are made one at a time.
        const std::size_t parts = madeParameter_ ? 1 : PartsFor(count_);
        if (!madeParameter_ && parameters_.Count() == count_)
            at->second =
                InputParser::BuildInParts(parameters_.Blocks(), count_, decimalSeparator, parts);
        else
            at->second = InputParser::BuildInParts(
                count_, [this](std::size_t record) { return ParameterText(record); },
                decimalSeparator, parts);
    }
    return at->second;
}

const std::vector<PassColumns::FurtherFigure>& PassRecords::FurtherFigures() const
{
    const std::lock_guard hold(lock_);
    if (!further_) {
        std::vector<FurtherFigure> figures;
        for (const FurtherSource& source : furtherSources_) {
            FurtherFigure figure;
            figure.name = source.name;
            figure.numbers.reserve(count_);
            for (std::size_t record = 0; record < count_; ++record)
                figure.numbers.push_back(NumberOf(source.text(record), u"."));
            figures.push_back(std::move(figure));
        }
        further_ = std::move(figures);
    }
    return *further_;
}

QString PassRecords::FurtherFigureText(std::size_t figure, std::size_t record) const
{
    if (figure >= furtherSources_.size() || record >= count_)
        return {};
    return furtherSources_[figure].text(record);
}

std::optional<std::size_t> PassRecords::FirstRecordOfPass(QStringView passText) const
{
    const std::lock_guard hold(lock_);
    if (!firstOfPass_) {
        QHash<QStringView, std::size_t> first;
        first.reserve(qsizetype(count_));
        // From the last record back, so that the first of each text is the one left.
        for (std::size_t record = count_; record-- > 0;)
            first.insert(TextView(record, FirstPassTextColumn), record);
        firstOfPass_ = std::move(first);
    }
    const auto found = firstOfPass_->constFind(passText);
    if (found == firstOfPass_->constEnd())
        return std::nullopt;
    return *found;
}

std::size_t PassRecords::StoredBytes() const
{
    const std::size_t shared = sharedChars_ ? sharedChars_->size() : 0;
    return (chars_.size() + shared) * sizeof(char16_t) + places_.StoredBytes() +
           parameters_.StoredBytes();
}

PassRecordsBuilder::PassRecordsBuilder() : records_(new PassRecords) {}

void PassRecordsBuilder::Reserve(std::size_t records, std::size_t characters)
{
    // Room is a hint: the reader's guesses are bounded by its file, and what cannot be had is
    // not made.
    try {
        records_->chars_.reserve(records_->chars_.size() + characters);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    records_->places_.Reserve(records);
    // Left in small pages, as the parameter texts' rooms are, and taken ahead of the appends by
    // the load (Room).
}

std::vector<PassList::RoomAhead::Part> PassRecordsBuilder::Room() const
{
    const auto part = [](const auto& vector, std::size_t perRecord) {
        return PassList::RoomAhead::Part{
            reinterpret_cast<const char*>(vector.data() + vector.size()),
            perRecord * sizeof(*vector.data()), (vector.capacity() - vector.size()) / perRecord};
    };
    return {part(records_->places_.Starts(), 1),
            part(records_->places_.Lengths(), RecordTextPlaces::TextsPerRecord)};
}

void PassRecordsBuilder::AppendTexts(const char16_t* chars, const std::uint32_t* lengths,
                                     std::size_t records)
{
    PassRecords& r = *records_;
    std::size_t total = 0;
    for (std::size_t i = 0; i < records * TextsPerRecord; ++i)
        total += lengths[i];
    r.chars_.insert(r.chars_.end(), chars, chars + total);
    r.places_.Append(lengths, records);
    r.count_ += records;
}

void PassRecordsBuilder::AppendLengths(const std::uint32_t* lengths, std::size_t records)
{
    PassRecords& r = *records_;
    r.places_.Append(lengths, records);
    r.count_ += records;
    byLength_ = true;
}

bool PassRecordsBuilder::SetTexts(std::shared_ptr<const std::vector<char16_t>> chars)
{
    PassRecords& r = *records_;
    if (!chars || !r.chars_.empty() || chars->size() < r.places_.End())
        return false;
    r.sharedChars_ = std::move(chars);
    return true;
}

void PassRecordsBuilder::AppendRecord(const std::array<QStringView, LastPassTextColumn>& texts)
{
    PassRecords& r = *records_;
    std::array<std::uint32_t, TextsPerRecord> lengths{};
    for (std::size_t t = 0; t < TextsPerRecord; ++t) {
        r.chars_.insert(r.chars_.end(), texts[t].utf16(), texts[t].utf16() + texts[t].size());
        lengths[t] = std::uint32_t(texts[t].size());
    }
    r.places_.Append(lengths.data(), 1);
    ++r.count_;
}

void PassRecordsBuilder::AppendParameterBytes(QByteArrayView cp1251)
{
    parameters_.Append(cp1251);
}

void PassRecordsBuilder::AppendParameterText(const QString& text)
{
    // Most texts come from a report and so fit the code page; others keep their UTF-16 units.
    const QByteArray narrow = EncodeCp1251(text);
    if (DecodeCp1251(narrow) == text) {
        parameters_.Append(narrow);
        return;
    }
    parameters_.AppendWide(text);
}

void PassRecordsBuilder::SetMadeParameters(PassRecords::RecordText text)
{
    records_->madeParameter_ = std::move(text);
}

void PassRecordsBuilder::SetFurtherFigures(std::vector<PassRecords::FurtherSource> figures)
{
    records_->furtherSources_ = std::move(figures);
}

std::shared_ptr<const PassRecords> PassRecordsBuilder::Finish()
{
    std::shared_ptr<PassRecords> done(new PassRecords);
    done.swap(records_);
    if (byLength_ && !done->sharedChars_) {
        // Texts that never came read as empty ones.
        done->places_.MakeEmpty();
    }
    done->texts_ = done->sharedChars_ ? done->sharedChars_->data() : done->chars_.data();
    done->parameters_ = parameters_.Finish();
    byLength_ = false;
    return done;
}

} // namespace vantrel

#include "report/ReportReader.h"

#include "platform/Cp1251.h"
#include "platform/RegularFile.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr QStringView Marker = u"td title=";

} // namespace

ReportReader::ReportReader(const QString& path, QString decimalSeparator, qsizetype pieceBytes,
                           qint64 sizeLimit)
    : file_(path), decimalSeparator_(std::move(decimalSeparator)),
      pieceBytes_(std::max<qsizetype>(pieceBytes, 1)), sizeLimit_(sizeLimit),
      scanner_(window_, decimalSeparator_)
{
    if (!OpenRegularFile(file_, path) || file_.size() > sizeLimit_) {
        failed_ = true;
        return;
    }
    length_ = file_.size();
}

std::optional<ReportRow> ReportReader::Next()
{
    while (!failed_) {
        if (std::optional<ReportRow> row = scanner_.Next())
            return row;
        // Either the text ends here, or the row (or the next marker) lies beyond what was read.
        if (!readMore())
            break;
    }
    return std::nullopt;
}

bool ReportReader::readMore()
{
    if (!file_.isOpen())
        return false;
    // The scanner looks at nothing before its cursor, and a marker can only begin in the last
    // few characters when none begins earlier.
    qsizetype keep = scanner_.Cursor() - 1;
    if (QStringView(window_).indexOf(Marker, keep) < 0)
        keep = std::max(keep, window_.size() - (Marker.size() - 1));
    window_.remove(0, keep);
    base_ += keep;

    const qsizetype wanted = std::max(pieceBytes_, window_.size());
    if (piece_.size() < wanted)
        piece_.resize(wanted);
    const qint64 read = file_.read(piece_.data(), wanted);
    if (read <= 0 || base_ + window_.size() + read > sizeLimit_) {
        // A file that ends before the size it had at the open was cut while it was read: its
        // rows so far are no report, so it reads as unreadable.
        failed_ = read != 0 || base_ + window_.size() < length_;
        file_.close();
        piece_ = QByteArray();
        // The scanner's next search sees the same text and finds its end for good.
        scanner_ = ReportScanner(window_, decimalSeparator_);
        return !failed_;
    }
    window_.append(DecodeCp1251(QByteArrayView(piece_.constData(), read)));
    scanner_ = ReportScanner(window_, decimalSeparator_);
    return true;
}

} // namespace vantrel

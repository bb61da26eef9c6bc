#pragma once

#include "passes/InputColumns.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// The list's columns that every pass has, as PassColumns numbers them: 1 the pass number, 2 to 7
// the six result figures (see PassColumn in PassTable.h).
inline constexpr int FirstPassTextColumn = 1;
inline constexpr int LastPassTextColumn = 7;

// The passes of one load as columns over their records, for the analyses and for every reader
// that works without a window.
//
// A record is one pass as it was read, numbered from 0 in reading order. Its number and its
// contents stay the same until the next load replaces the whole object: the main list's sorts,
// filter steps and steps back only choose and order records (see PassStore), they never change
// one. Records hold what the pass list holds and more: the seven texts of the list's columns, the
// pass's own parameter text (each record its own, whatever its pass number), the inputs parsed
// from those texts, and the further figures an XML export has beside the list's six.
//
// Everything here is fixed once made, and what is made on first use is made once, under a lock:
// any thread may read an object while others read it too. Numbers, Inputs and FurtherFigures may
// take long at a million records the first time (they parse every record); callers on the
// window's thread ask for them off it first.
class PassColumns {
public:
    virtual ~PassColumns() = default;

    virtual std::size_t RecordCount() const = 0;

    // The record's text in one of the list's columns 1 to 7, as the report wrote it; the empty
    // text for another column or record.
    virtual QString Text(std::size_t record, int column) const = 0;

    // That column's texts as numbers, one per record: read as locale numbers with the separator,
    // "." taken too; NaN where the text is no number. Made once per column and separator.
    virtual const std::vector<double>& Numbers(int column, QStringView decimalSeparator) const = 0;

    // The record's own parameter text ("name=value; name=value" for an HTML report, as the
    // export's inputs make it for an XML export); empty for a pass without parameters.
    virtual QString ParameterText(std::size_t record) const = 0;

    // The inputs parsed from the parameter texts (see InputParser), every column with one entry
    // per record, in the order their names first appear. Made once per separator.
    virtual const std::vector<InputColumn>& Inputs(QStringView decimalSeparator) const = 0;

    // Figures the list has no column for (an XML export's Result, Sharpe Ratio, its forward
    // results ...): a caption and one number per record, NaN where the pass has none. None for
    // an HTML report.
    struct FurtherFigure {
        QString name;
        std::vector<double> numbers;
    };
    virtual const std::vector<FurtherFigure>& FurtherFigures() const = 0;
    // Further figure f's text of the record as its source wrote it ("." as the decimal mark),
    // empty where the record has none; f counts as in FurtherFigures.
    virtual QString FurtherFigureText(std::size_t figure, std::size_t record) const = 0;
};

} // namespace vantrel

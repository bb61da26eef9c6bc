#pragma once

#include "passes/PassColumns.h"
#include "passes/PassTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel {

// The main list as it stands, in its order, one entry per row: the texts as shown.
struct SourceRows {
    std::vector<QString> pass;                   // column 1
    std::array<std::vector<QString>, PassSubItem::FigureCount> figures; // sub-items 1 to 6
    std::vector<QString> parameters;             // the stored parameter text of the row's pass
    // Instead of `parameters` (which is then empty): the text of a pass, made when it is asked
    // for. An XML export makes its texts from its cells, and all of a wide export's texts at once
    // would take many times the file. Within one nonzero parameterSerial a pass always gives the
    // same text, so its parse can be kept from one build to the next.
    std::function<QString(const QString& pass)> parameterTextOf;
    quint64 parameterSerial = 0;
    // Further figures of the row's pass that the list has no column for (the XML export's Result,
    // Sharpe Ratio, its forward results ...): a caption and one text per row, "." or the
    // separator as the decimal mark, empty where the pass has none.
    struct Figure {
        QString name;
        std::vector<QString> texts;
    };
    std::vector<Figure> further;
    int Count() const { return int(pass.size()); }
};

// What the main window lends to the analysis window. The window reads the passes as the
// store's columns over records (PassColumns) and the list as the records it shows in its order:
// a sort of the main list changes only that order, a filter step takes records out of it, a step
// back puts them back; Records() stays the same object through all of these, and a new one comes
// only with a new load.
class AnalysisSource {
public:
    virtual ~AnalysisSource() = default;

    // The passes of the current load; null before any load.
    virtual std::shared_ptr<const PassColumns> Records() const { return {}; }
    // The records the main list shows at its current filter level, in its order.
    virtual std::vector<std::uint32_t> ListedRecords() const { return {}; }
    // How many records ListedRecords() would give, without making the list.
    virtual int RowCount() const = 0;
    virtual QString DecimalSeparator() const = 0;
    // Whether the main window runs a command that lets events run (a load, a sort, a filter step,
    // a step back): the analysis window waits and changes nothing of the list meanwhile.
    virtual bool Busy() const = 0;

    // The record of the main list's selected row, or none.
    virtual std::optional<std::uint32_t> SelectedRecord() const { return {}; }
    // Selects the row showing the record in the main list, scrolls it into view and shows its
    // parameters; nothing when no row shows it.
    virtual void SelectRecord(std::uint32_t record) { (void)record; }
    // Runs the main window's "Сохранить в .set" for its selected row.
    virtual void SaveSelectedRow() = 0;

    // One filter step of the main list keeping exactly the listed records whose
    // keepRecord[record] is true (one entry per record of Records()); description tells what
    // the step kept.
    virtual void ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                                      const QString& description)
    {
        (void)keepRecord;
        (void)description;
    }
    // What narrowed the list, one line per filter level above 0 ("1: Прибыль Больше 0").
    virtual QStringList LevelLines() const = 0;

    // The report the list was read from (empty: unknown), and whether it is an XML export of the
    // newer terminal rather than an HTML report: a settings file for its expert takes that
    // terminal's form.
    virtual QString ReportPath() const { return {}; }
    virtual bool ReportIsExport() const { return false; }
};

} // namespace vantrel

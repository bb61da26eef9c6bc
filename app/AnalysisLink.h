#pragma once

#include "analysis/AnalysisSource.h"
#include "app/Form1Services.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;

namespace vantrel {

class AnalysisWindow;
class ListCommands;
class PassRecords;

// The main window's side of the analysis window: the "Анализ" button, the source the window reads
// the list through, and keeping the window and the button in step with what the list's commands
// announce. It reads the list through the commands and acts on it through them.
class AnalysisLink final : public QObject, public AnalysisSource {
    Q_OBJECT
public:
    // The window, made at the button's first click, is a child of `window`.
    AnalysisLink(ListCommands& commands, QPushButton& button, QWidget& window,
                 Form1Services& services);
    // The analysis window reads through the link: it goes first, while the list still stands.
    ~AnalysisLink() override;
    AnalysisLink(const AnalysisLink&) = delete;
    AnalysisLink& operator=(const AnalysisLink&) = delete;

    // The button's click: opens the window, made at the first, caught up with the list after.
    void Open();
    // The window once opened, else null.
    AnalysisWindow* Window() const { return analysis_; }

    std::shared_ptr<const PassColumns> Records() const override;
    std::vector<std::uint32_t> ListedRecords() const override;
    std::optional<std::uint32_t> SelectedRecord() const override;
    void SelectRecord(std::uint32_t record) override;
    void ApplyFilterToRecords(const std::vector<bool>& keepRecord,
                              const QString& description) override;
    int RowCount() const override;
    QString DecimalSeparator() const override;
    bool Busy() const override;
    void SaveSelectedRow() override;
    QStringList LevelLines() const override;
    QString ReportPath() const override;
    bool ReportIsExport() const override;

private:
    void busyChanged(bool running);
    void listChanged();
    void reordered();
    void selectionChanged();
    // Selects the main list's row (from 1), without sending the selection back to the window.
    void selectRow(int row);

    ListCommands& commands_;
    QPushButton& button_;
    QWidget& window_;
    Form1Services& services_;
    AnalysisWindow* analysis_ = nullptr; // a child window, made at the first "Анализ"
    // While the window itself selects a row, its own selection is not sent back to it.
    bool selecting_ = false;
};

} // namespace vantrel

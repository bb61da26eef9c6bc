#pragma once

#include "report/ReportLoad.h"

#include <QCoreApplication>
#include <QString>

namespace vantrel::bench {

// A main window for a load in a benchmark: it lets events run as the real one does and shows,
// sorts and tells nothing, so what is timed is the reader filling the list. It keeps what was
// loaded, as the window does, until the next load or its end.
class QuietLoadHost final : public ReportLoadHost {
public:
    QString DecimalSeparator() override { return QStringLiteral(","); }
    void ResetFilter() override {}
    void SetCaption(const QString&) override {}
    void SetProgress(qsizetype, qsizetype) override {}
    bool LetEventsRun() override
    {
        QCoreApplication::processEvents();
        return true;
    }
    void SortByPassNumber() override {}
    void ShowSelectedRowParameters() override {}
    void EnableFilterCommand() override {}
    void ShowList(bool) override {}
    void FocusList() override {}
    void ReportLoaded(const LoadedReport& report) override { loaded_ = report; }

private:
    LoadedReport loaded_;
};

} // namespace vantrel::bench

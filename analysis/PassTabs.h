#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTabWidget;
class QTimer;

namespace vantrel {

class AnalysisWindow;
class ImportanceTab;
class ProfileTab;

// Puts the tabs "Важность" and "Профиль" beside the analysis window's charts and keeps them to
// the rows shown and the figure chosen in "Показатель": when either changes, the tab in sight is
// made again (a tab out of sight when it is next shown). On many passes the work is done off the
// window's thread from copies of the columns, so the window keeps answering; a result that comes
// after a newer change is dropped.
class PassTabs : public QObject {
    Q_OBJECT
public:
    // Passes of the rows shown from which the work goes off the window's thread.
    static constexpr int ThreadedFrom = 100'000;

    PassTabs(AnalysisWindow& window, QTabWidget& tabs, std::function<QString()> decimalSeparator);

    ImportanceTab* Importance() const;
    ProfileTab* Profile() const;
    // Makes what is due now (tests; the window does it on its own).
    void Update();

private:
    void due();
    void selectionChanged();
    int figureColumn() const;

    AnalysisWindow& window_;
    QPointer<QTabWidget> tabs_;
    std::function<QString()> decimalSeparator_;
    QPointer<ImportanceTab> importance_;
    QPointer<ProfileTab> profile_;
    QTimer* pause_ = nullptr;
    bool importanceDue_ = true;
    bool profileDue_ = true;
    int generation_ = 0;
};

} // namespace vantrel

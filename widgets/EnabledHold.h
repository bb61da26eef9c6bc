#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace vantrel {

// While it lives, the widgets look and act disabled: a command that ignores them while it runs
// shows so. Their own enabled state stays theirs: what the program sets it to meanwhile (the
// load enables the filter, a filter step the step back, the analysis button goes off) shows when
// the hold ends. The keyboard focus stays where it was.
//
// The widget's own state is the one setEnabled() keeps (Qt::WA_ForceDisabled); the hold marks
// it disabled beside that (Qt::WA_Disabled alone), so that a setEnabled() meanwhile, to either
// state, is kept and the hold's own mark never mistaken for it.
class EnabledHold final : public QObject {
public:
    explicit EnabledHold(std::initializer_list<QWidget*> widgets);
    ~EnabledHold() override;
    EnabledHold(const EnabledHold&) = delete;
    EnabledHold& operator=(const EnabledHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> held_;
};

} // namespace vantrel

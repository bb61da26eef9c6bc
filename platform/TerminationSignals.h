#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vantrel {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the terminal) into a call on the
// event loop, so that the program ends the way a closed window does and its cleanup runs (the
// window's own snapshot folder goes) instead of ending on the spot. One object at a time; the
// signals take their default action again when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the signals are caught: false when the pipe could not be made.
    bool Active() const { return notifier_ != nullptr; }

private:
    void readSignal();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vantrel

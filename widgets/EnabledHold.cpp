#include "widgets/EnabledHold.h"

#include <QEvent>

namespace vantrel {

namespace {

void LookDisabled(QWidget& widget)
{
    if (!widget.isEnabled())
        return;
    widget.setAttribute(Qt::WA_Disabled, true);
    widget.update();
}

} // namespace

EnabledHold::EnabledHold(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        if (!widget)
            continue;
        held_.emplace_back(widget);
        LookDisabled(*widget);
        widget->installEventFilter(this);
    }
}

EnabledHold::~EnabledHold()
{
    for (const QPointer<QWidget>& widget : held_) {
        if (!widget)
            continue;
        widget->removeEventFilter(this);
        // Enabled unless the program disabled it; Qt keeps it off under a disabled parent.
        if (!widget->testAttribute(Qt::WA_ForceDisabled))
            widget->setEnabled(true);
    }
}

bool EnabledHold::eventFilter(QObject* watched, QEvent* event)
{
    // The program enabled a held widget: that is its state from now on, shown after the hold.
    if (event->type() == QEvent::EnabledChange && watched->isWidgetType())
        LookDisabled(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel

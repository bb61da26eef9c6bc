#pragma once

#include <QLabel>

namespace vantrel {

// A label that acts as a link: a left-button press and release over it is a click. When it may
// take the focus, Space, Enter and Return click it too and a focus frame marks it.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace vantrel

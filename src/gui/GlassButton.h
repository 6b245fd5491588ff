#pragma once

#include <QPushButton>

// The push button every window of both programs shares: silver face with a white shine, white text,
// a black inner and white outer border, and a light-blue glow while the mouse is over it.
class GlassButton : public QPushButton
{
    Q_OBJECT
public:
    explicit GlassButton(QWidget* parent = nullptr);

    static QColor glowColor() { return QColor(141, 189, 255); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace vellora {

class SymbolButton;

/// How the last run ended, at the top of the window where its first screen shows it: an icon,
/// a bold title, one line of what it did or why it failed, and the action that fits. It stays
/// until it is dismissed or the next run begins, and a screen reader hears it when it appears.
class OutcomeBanner : public QFrame {
    Q_OBJECT

public:
    enum class Tone { success, caution, failure, neutral };

    explicit OutcomeBanner(QWidget* parent = nullptr);

    /// Shows the outcome; an empty `actionLabel` offers no action.
    void present(Tone tone, const QString& title, const QString& detail, const QString& actionLabel);
    /// The control the focus goes to: the action, or the dismiss button.
    QWidget* focusTarget() const;

    Tone tone() const { return m_tone; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QPushButton* actionButton() const { return m_action; }
    SymbolButton* dismissButton() const { return m_dismiss; }

signals:
    void actionTriggered();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawIcon();

    Tone m_tone = Tone::neutral;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_detail;
    QPushButton* m_action;
    SymbolButton* m_dismiss;
};

} // namespace vellora

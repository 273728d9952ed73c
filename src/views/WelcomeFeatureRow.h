#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace marbletray {

/// One line of a feature list: a tinted symbol badge, then a title and a short
/// description. The texts are shown as given (already localised), as plain text; the
/// description is cut after two lines.
class WelcomeFeatureRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeFeatureRow)

public:
    static constexpr int badgeSize = 32;
    static constexpr int subtitleLines = 2;

    WelcomeFeatureRow(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                      QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

    /// `text` laid out in `font` at `width`, cut after `lines` lines with an ellipsis.
    static QString elided(const QString& text, const QFont& font, int width, int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSubtitle();

    QString m_subtitleText;
    QLabel* m_badge;
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace marbletray

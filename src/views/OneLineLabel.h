#pragma once

#include <QLabel>

namespace marbletray {

/// Outside text (a path, a name) on one line, plain: cut in the middle only when the label
/// is narrower than the text. It cuts against its own width each time it is resized, so a
/// text set before the window was laid out shows whole once the layout gives it room. Its
/// "fullText" property holds the whole text, for tests and accessibility; made selectable,
/// what is copied from it is taken from the whole text.
class OneLineLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneLineLabel)

public:
    explicit OneLineLabel(const QString& text = QString(), QWidget* parent = nullptr);
    ~OneLineLabel() override;

    /// Sets the text shown, on one line.
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
};

} // namespace marbletray

#pragma once

#include "model/LinkItem.h"
#include "views/LinkExistenceWatch.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace marbletray {

class ExistenceChecker;

/// The square picture of one link: its favicon, its symbol in its colour, or the desktop's
/// file icon; with an orange badge once a file or folder link's path was found missing.
/// The existence test runs off the main thread when the view is shown and whenever the
/// link's path changes; only the answer for the current path is taken.
class LinkIconView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkIconView)

public:
    /// `checker` runs the existence tests (the shared checker when null).
    LinkIconView(const LinkItem& link, qreal size, ExistenceChecker* checker = nullptr,
                 QWidget* parent = nullptr);

    const LinkItem& link() const { return m_link; }
    /// Shows another link (or a changed copy); a new path, or a new kind, is checked again.
    void setLink(const LinkItem& link);
    qreal iconSize() const { return m_size; }
    bool isBroken() const { return m_isBroken; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// Draws the picture of `link` into `square`, and the badge when `broken`. `favicon` is
    /// the link's decoded favicon (null when absent). Shared by this view and the tree rows.
    static void paint(QPainter& painter, const QRectF& square, const LinkItem& link, const QImage& favicon,
                      bool broken, const QColor& badgeBackground);
    /// How far the badge reaches beyond the square's top and trailing edges.
    static qreal badgeOverflow(qreal size);

Q_SIGNALS:
    void brokenChanged(bool broken);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setBroken(bool broken);

    LinkItem m_link;
    qreal m_size;
    QImage m_favicon;
    bool m_isBroken = false;
    /// Bumped on every new check, so that a late answer for an older one is dropped.
    LinkExistenceWatch m_existence;
};

} // namespace marbletray

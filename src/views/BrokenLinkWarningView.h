#pragma once

#include "model/LinkItem.h"
#include "views/LinkExistenceWatch.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace marbletray {

class ExistenceChecker;

/// The orange box of a file or folder link whose target is gone, with a button to locate
/// it again and one to delete the link; for any other link, or while the target exists,
/// nothing and no space. The test runs off the main thread when shown and whenever the
/// path changes; only the answer for the current path is taken, and until it comes the
/// previous answer stays.
class BrokenLinkWarningView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokenLinkWarningView)

public:
    BrokenLinkWarningView(const LinkItem& link, std::function<void()> onLocate,
                          std::function<void()> onDelete, ExistenceChecker* checker = nullptr,
                          QWidget* parent = nullptr);

    const LinkItem& link() const { return m_link; }
    void setLink(const LinkItem& link);
    bool isBroken() const { return m_isBroken; }

Q_SIGNALS:
    void brokenChanged(bool broken);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setBroken(bool broken);

    LinkItem m_link;
    QWidget* m_box;
    bool m_isBroken = false;
    LinkExistenceWatch m_existence;
};

} // namespace marbletray

#pragma once

#include "model/LinkItem.h"

#include <QPointer>

#include <functional>

namespace marbletray {

class ExistenceChecker;

/// The question a view asks about the link it shows: is its file or folder missing? Only
/// the answer to the latest question is reported; an older one is about a path the view
/// no longer shows.
class LinkExistenceWatch final
{
public:
    /// `report(broken)` runs on the main thread while `owner` lives; a null `checker` means
    /// the application's shared one.
    LinkExistenceWatch(QObject* owner, ExistenceChecker* checker, std::function<void(bool broken)> report);

    /// Asks about `link`. A link that is not a file or folder is never broken.
    void start(const LinkItem& link);
    /// Makes a pending answer stale.
    void cancel() { ++m_generation; }

private:
    QObject* m_owner;
    QPointer<ExistenceChecker> m_checker;
    std::function<void(bool broken)> m_report;
    quint64 m_generation = 0;
};

} // namespace marbletray

#include "views/LinkExistenceWatch.h"

#include "platform/files/ExistenceChecker.h"

namespace marbletray {

LinkExistenceWatch::LinkExistenceWatch(QObject* owner, ExistenceChecker* checker,
                                       std::function<void(bool broken)> report)
    : m_owner(owner)
    , m_checker(checker ? checker : &ExistenceChecker::shared())
    , m_report(std::move(report))
{}

void LinkExistenceWatch::start(const LinkItem& link)
{
    const quint64 generation = ++m_generation;
    if (link.type != LinkType::File && link.type != LinkType::Folder) {
        m_report(false);
        return;
    }
    if (!m_checker) {
        return;
    }
    // The owner is the context: the watch is its member, so it lives as long.
    m_checker->check(link.path, m_owner, [this, generation](bool exists) {
        if (generation == m_generation) {
            m_report(!exists);
        }
    });
}

} // namespace marbletray

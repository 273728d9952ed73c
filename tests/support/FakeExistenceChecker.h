#pragma once

#include "platform/files/ExistenceChecker.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace marbletray::test {

/// An existence checker that answers only when the test says so, in the order it chooses.
class FakeExistenceChecker final : public ExistenceChecker
{
public:
    struct Request
    {
        QString path;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };

    void check(const QString& path, QObject* context, std::function<void(bool exists)> done) override
    {
        m_requests.push_back(Request{path, QPointer<QObject>(context), std::move(done)});
    }

    const std::vector<Request>& requests() const { return m_requests; }
    /// Answers request `i` (as the real checker would: not when its context is gone).
    void answer(size_t i, bool exists)
    {
        const Request& request = m_requests.at(i);
        if (request.context) {
            request.done(exists);
        }
    }

private:
    std::vector<Request> m_requests;
};

} // namespace marbletray::test

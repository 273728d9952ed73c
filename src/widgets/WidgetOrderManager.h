#pragma once

#include "widgets/WidgetType.h"

#include <QObject>
#include <QString>

#include <vector>

namespace marbletray {

class Defaults;

/// The user's order of the menu's widgets, stored as an array of raw strings under the
/// debug-aware key "WidgetOrder" and reloaded when debug mode flips. Main thread only.
class WidgetOrderManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetOrderManager)

public:
    static constexpr const char* baseOrderKey = "WidgetOrder";

    /// The shared instance, made on first use on the shared settings document.
    static WidgetOrderManager& shared();
    /// Drops the shared instance so that the next `shared()` starts afresh; for tests.
    static void resetForTesting();

    /// Reads the order from the plain key; writes nothing, posts nothing.
    explicit WidgetOrderManager(Defaults& defaults, QObject* parent = nullptr);
    ~WidgetOrderManager() override;

    /// Always names every kind exactly once.
    const std::vector<WidgetType>& order() const { return m_order; }
    /// Stores the order (made complete first), then posts `widgetOrderChanged`, and
    /// `syncableSettingsChanged` when the order changed.
    void setOrder(std::vector<WidgetType> order);
    /// Puts `from` immediately before `to` in one assignment. Does nothing (stores and posts
    /// nothing) when either kind is absent, both are the same or `from` already stands there.
    void move(WidgetType from, WidgetType to);

    /// "WidgetOrder", with the debug prefix while debug mode is on.
    QString orderKey() const;

    /// The load rule: the order stored under `key` in `defaults`, de-duplicated and completed;
    /// the default order when nothing usable is stored.
    static std::vector<WidgetType> loadOrder(const Defaults& defaults, const QString& key);

Q_SIGNALS:
    void orderChanged();

private:
    void assign(std::vector<WidgetType> order);
    void reloadForDebugMode();

    Defaults& m_defaults;
    std::vector<WidgetType> m_order;
};

} // namespace marbletray

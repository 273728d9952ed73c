/*
 * Scope guards that release a GLib object reference or a GError on every way out of a function.
 */
#pragma once

#include <QString>

#include <gio/gio.h>

namespace marbletray {

/// Owns one GLib object reference.
template <typename T> struct GObjectPtr
{
    T* p = nullptr;
    GObjectPtr() = default;
    // Takes over the caller's reference without adding one: a borrowed pointer needs its own
    // g_object_ref first.
    explicit GObjectPtr(T* object)
        : p(object)
    {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr()
    {
        if (p) {
            g_object_unref(p);
        }
    }
    explicit operator bool() const { return p != nullptr; }
};

/// Owns a GError filled in by a GLib call.
struct GErrorPtr
{
    // GLib expects this to be null when `&p` is passed to a call.
    GError* p = nullptr;
    GErrorPtr() = default;
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    ~GErrorPtr()
    {
        if (p) {
            g_error_free(p);
        }
    }
    QString message() const { return p ? QString::fromUtf8(p->message) : QStringLiteral("?"); }
};

} // namespace marbletray

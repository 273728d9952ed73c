#pragma once

#include <QString>

namespace marbletray {

/// What a typed address becomes in a web slot. Web slots open http and https only: a text
/// that starts with a scheme ("name:", but not "host:port") must name one of those two; only a
/// text without a scheme gains "https://".
struct WebSlotAddress
{
    enum class Verdict
    {
        Empty,    ///< nothing but white space
        Accepted, ///< `address` is what the slot will hold
        NotWeb,   ///< another scheme (mailto:, tel:, file:, ftp:…)
        Invalid,  ///< no host, or not an address at all
    };

    Verdict verdict = Verdict::Empty;
    /// The trimmed text, with "https://" in front when it had no scheme; empty unless accepted.
    QString address;

    bool isAccepted() const { return verdict == Verdict::Accepted; }

    /// Judges `typed` as the web-link sheet does.
    static WebSlotAddress check(const QString& typed);
    /// Whether `text`, exactly as given, is an absolute http or https address with a host
    /// (scheme in any letter case, no white space or control characters).
    static bool isWebAddress(const QString& text);
};

} // namespace marbletray

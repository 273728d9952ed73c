/*
 * Asks the kernel's nl80211 family over generic netlink for one access point's station entry, and
 * turns it into a signal strength and a Wi-Fi generation. query() sends the request and then
 * receives messages in a loop; libnl hands each message to a callback, and the callbacks share one
 * Reply through their `arg` pointer. onValid fills in the data, while the finish, ack and error
 * callbacks set the status that ends the loop.
 */
#include "platform/system/Nl80211Station.h"

#include <QStringList>

#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

#include <algorithm>
#include <memory>

namespace marbletray::Nl80211Station {
namespace {

// The deleters give libnl's C objects back on each early return of query().
struct SocketDeleter
{
    void operator()(nl_sock* sock) const { nl_socket_free(sock); }
};
struct MessageDeleter
{
    void operator()(nl_msg* msg) const { nlmsg_free(msg); }
};
struct CallbackDeleter
{
    void operator()(nl_cb* cb) const { nl_cb_put(cb); }
};

// Lives on the stack of query(), which is sound because the callbacks run only inside its receive
// loop.
struct Reply
{
    bool fiveGHz = false;
    StationInfo info;
    bool valid = false;
    int status = 1; // > 0 while waiting, 0 done, < 0 error
};

// The generation of a rate: EHT Wi-Fi 7, HE Wi-Fi 6, VHT Wi-Fi 5, HT Wi-Fi 4, else legacy.
std::optional<int> phyOfRate(nlattr* rate, bool fiveGHz)
{
    if (rate == nullptr)
        return std::nullopt;
    nlattr* info[NL80211_RATE_INFO_MAX + 1] = {};
    if (nla_parse_nested(info, NL80211_RATE_INFO_MAX, rate, nullptr) != 0)
        return std::nullopt;
    // Newest first, so the first attribute found decides. Legacy rates carry none of these four
    // and are told apart by band and speed.
    if (info[NL80211_RATE_INFO_EHT_MCS])
        return 7;
    if (info[NL80211_RATE_INFO_HE_MCS])
        return 6;
    if (info[NL80211_RATE_INFO_VHT_MCS])
        return 5;
    if (info[NL80211_RATE_INFO_MCS])
        return 4;
    if (fiveGHz)
        return 1;
    // Legacy 2.4 GHz: 802.11b tops out at 11 Mb/s (the attribute counts 100 kb/s).
    if (info[NL80211_RATE_INFO_BITRATE])
        return nla_get_u16(info[NL80211_RATE_INFO_BITRATE]) <= 110 ? 2 : 3;
    return std::nullopt;
}

// Leaves the status alone: the data message comes before the ack, and the loop must go on to read
// that too. The attribute tables start zeroed, so an absent attribute is a null pointer.
int onValid(nl_msg* msg, void* arg)
{
    auto* reply = static_cast<Reply*>(arg);
    auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
    nlattr* attrs[NL80211_ATTR_MAX + 1] = {};
    if (nla_parse(attrs, NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0),
                  nullptr) != 0 ||
        attrs[NL80211_ATTR_STA_INFO] == nullptr)
        return NL_SKIP;
    nlattr* station[NL80211_STA_INFO_MAX + 1] = {};
    if (nla_parse_nested(station, NL80211_STA_INFO_MAX, attrs[NL80211_ATTR_STA_INFO], nullptr) != 0)
        return NL_SKIP;
    reply->valid = true;
    if (station[NL80211_STA_INFO_SIGNAL]) {
        // The kernel sends a signed dBm value in an unsigned byte: 196 becomes -60. Zero and above
        // are not taken as a reading, and the signal stays unset.
        const int dbm = static_cast<int8_t>(nla_get_u8(station[NL80211_STA_INFO_SIGNAL]));
        if (dbm < 0)
            reply->info.signalDbm = dbm;
    }
    // The newer generation of the two directions; legacy rates only when neither is newer.
    const std::optional<int> tx = phyOfRate(station[NL80211_STA_INFO_TX_BITRATE], reply->fiveGHz);
    const std::optional<int> rx = phyOfRate(station[NL80211_STA_INFO_RX_BITRATE], reply->fiveGHz);
    // Generations below 4 count as 0 here. With tx 6 and rx 4 the result is 6; with tx 3 and rx 4
    // it is 4; with tx 2 and rx 3 neither counts, and the sent direction's 2 is used.
    const int newest = std::max(tx.value_or(0) >= 4 ? *tx : 0, rx.value_or(0) >= 4 ? *rx : 0);
    reply->info.phyMode = newest >= 4 ? std::optional<int>(newest) : (tx ? tx : rx);
    return NL_SKIP;
}

int onError(sockaddr_nl*, nlmsgerr* error, void* arg)
{
    // Forced below zero whatever the message holds, so that the loop in query() ends.
    static_cast<Reply*>(arg)->status = error->error < 0 ? error->error : -1;
    return NL_STOP;
}

int onFinish(nl_msg*, void* arg)
{
    static_cast<Reply*>(arg)->status = 0;
    return NL_SKIP;
}

int onAck(nl_msg*, void* arg)
{
    static_cast<Reply*>(arg)->status = 0;
    return NL_STOP;
}

} // namespace

// Gives exactly six bytes or none; query() relies on that length when it copies the address into
// the request. "0a:1b:2c:3d:4e:5f" passes, while "a:1b:2c:3d:4e:5f" fails on its one-digit part.
std::optional<QByteArray> macBytes(const QString& bssid)
{
    const QStringList parts = bssid.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    QByteArray bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || part.size() != 2 || value > 0xff)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// Blocks the calling thread until the kernel has answered. An unknown interface, a malformed
// address and a failed exchange all give none.
std::optional<StationInfo> query(const QString& interfaceName, const QString& bssid, quint32 frequencyMHz)
{
    const unsigned index = ::if_nametoindex(interfaceName.toLocal8Bit().constData());
    const std::optional<QByteArray> mac = macBytes(bssid);
    if (index == 0 || !mac)
        return std::nullopt;

    std::unique_ptr<nl_sock, SocketDeleter> sock(nl_socket_alloc());
    if (!sock || genl_connect(sock.get()) != 0)
        return std::nullopt;
    const int family = genl_ctrl_resolve(sock.get(), "nl80211");
    if (family < 0)
        return std::nullopt;
    std::unique_ptr<nl_msg, MessageDeleter> msg(nlmsg_alloc());
    std::unique_ptr<nl_cb, CallbackDeleter> cb(nl_cb_alloc(NL_CB_DEFAULT));
    if (!msg || !cb)
        return std::nullopt;
    if (genlmsg_put(msg.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, 0, NL80211_CMD_GET_STATION, 0) ==
            nullptr ||
        nla_put_u32(msg.get(), NL80211_ATTR_IFINDEX, index) != 0 ||
        nla_put(msg.get(), NL80211_ATTR_MAC, 6, mac->constData()) != 0)
        return std::nullopt;

    Reply reply;
    // 5180 MHz counts as the higher band and 2437 does not; this only matters for legacy rates.
    reply.fiveGHz = frequencyMHz >= 4900;
    nl_cb_set(cb.get(), NL_CB_VALID, NL_CB_CUSTOM, onValid, &reply);
    nl_cb_set(cb.get(), NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &reply);
    nl_cb_set(cb.get(), NL_CB_ACK, NL_CB_CUSTOM, onAck, &reply);
    nl_cb_err(cb.get(), NL_CB_CUSTOM, onError, &reply);
    // The request was built without flags; libnl adds the one asking for an ack while sending, and
    // the loop below depends on that ack.
    if (nl_send_auto(sock.get(), msg.get()) < 0)
        return std::nullopt;
    // The kernel answers a request on its own socket at once; the loop ends with its ack.
    while (reply.status > 0) {
        if (nl_recvmsgs(sock.get(), cb.get()) < 0)
            break;
    }
    // Decided by whether station data arrived, not by the status: an ack alone is no answer.
    if (!reply.valid)
        return std::nullopt;
    return reply.info;
}

} // namespace marbletray::Nl80211Station

#pragma once

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkRecordKeys.h"
#include "platform/json/JsonWriter.h"

#include <QByteArray>

#include <span>
#include <vector>

namespace marbletray::LinkCoding {

/// Writes link records straight to text, byte for byte as `dump(toJson(...))` writes them
/// with the same coder, without building a JSON document first: saving the tree happens on
/// every edit.
class LinkRecordWriter final
{
public:
    explicit LinkRecordWriter(const Coder& coder);

    /// The text written so far; the writer is empty afterwards.
    QByteArray take();

    /// A JSON array of records.
    void list(const std::vector<LinkItem>& items, int depth = 0);
    /// The same for a stretch of a list.
    void list(std::span<const LinkItem> items, int depth = 0);
    /// One record.
    void record(const LinkItem& item, int depth = 0);

private:
    static bool present(const LinkItem& item, Key key);
    void value(const LinkItem& item, Key key, int depth);
    void newline(int depth);
    void uuid(const QUuid& id);
    void date(const QDateTime& date);

    const Coder& m_coder;
    JsonWriter m_out;
};

} // namespace marbletray::LinkCoding

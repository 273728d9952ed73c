#include "platform/json/JsonReader.h"

#include "platform/ParallelChunks.h"
#include "platform/json/JsonReaderTesting.h"

#include <QByteArray>
#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace marbletray {
namespace {

// How the readers of this process index large objects (JsonReaderTesting changes it).
constexpr JsonReaderTesting::MemberIndexTuning defaultIndexTuning;
// The seed of JsonReaderTesting::MemberIndexTuning::fixedSeed: any known one will do.
constexpr size_t knownIndexSeed = 0x6a736f6e;
std::atomic<bool> g_fixedSeed{defaultIndexTuning.fixedSeed};
std::atomic<std::uint32_t> g_hashMask{defaultIndexTuning.hashMask};
std::atomic<size_t> g_probeSlack{defaultIndexTuning.probeSlack};
std::atomic<size_t> g_probesPerLookUp{defaultIndexTuning.probesPerLookUp};
std::atomic<size_t> g_orderedIndexes{0};

// The seed and the allowance of one read, with the hash they make.
struct IndexTuning
{
    size_t seed = 0;
    std::uint32_t hashMask = 0;
    size_t probeSlack = 0;
    size_t probesPerLookUp = 0;

    static IndexTuning current()
    {
        return {g_fixedSeed.load(std::memory_order_relaxed) ? knownIndexSeed
                                                            : size_t(QHashSeed::globalSeed()),
                g_hashMask.load(std::memory_order_relaxed), g_probeSlack.load(std::memory_order_relaxed),
                g_probesPerLookUp.load(std::memory_order_relaxed)};
    }

    std::uint32_t hashOf(std::string_view key) const
    {
        const size_t hash = qHash(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), seed);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32)) & hashMask;
    }
};

// Where each key of a large object stands among its members, so that placing a member costs
// the same however many came before it (a search through the members would make reading
// an object of n members cost n squared). Slots hold positions, not keys: a lookup compares
// with the member's own key.
//
// Keys come from outside, and keys that share slots make every look-up pass over all of
// them. The hash is keyed with the process's random seed, so such keys cannot be found
// ahead; and the slots passed over are counted: when an object's keys pass over more than
// keys spread by a hash ever do, its index becomes a balanced tree ordered by hash and key,
// so that even keys chosen against a known seed cost a logarithmic search each, not a
// linear one.
template <typename Pairs> class MemberIndex
{
public:
    // Indexes `members`, which stay where they are while the index serves them.
    void rebuild(const Pairs& members, const IndexTuning& tuning)
    {
        m_members = &members;
        m_tuning = tuning;
        m_probes = 0;
        m_allowance = tuning.probeSlack;
        m_ordered.reset();
        m_slots.assign(slotsFor(members.size()), Slot{});
        m_count = 0;
        m_vacant = noSlot;
        for (size_t i = 0; i < members.size() && !m_ordered; ++i) {
            insert(i, hashOf(members[i].first));
        }
    }

    std::uint32_t hashOf(std::string_view key) const { return m_tuning.hashOf(key); }

    // The position of `key` (whose hash is `hash`) among the members, or `npos`; then the
    // slot where the probe stopped waits for the key to be added.
    size_t find(std::string_view key, std::uint32_t hash)
    {
        if (m_ordered) {
            const auto found = m_ordered->entries.find(Sought{hash, key});
            return found == m_ordered->entries.end() ? npos : found->position;
        }
        const size_t mask = m_slots.size() - 1;
        size_t position = npos;
        size_t passed = 0;
        for (size_t i = hash & mask;; i = (i + 1) & mask, ++passed) {
            const Slot& slot = m_slots[i];
            if (slot.position == 0) {
                m_vacant = i;
                break;
            }
            if (slot.hash == hash && (*m_members)[slot.position - 1].first == key) {
                position = slot.position - 1;
                break;
            }
        }
        spend(passed);
        return position;
    }

    // Records the member just added at `position`, whose key was the last one sought.
    void add(size_t position, std::uint32_t hash)
    {
        if (!m_ordered && m_count + 1 > maxLoad(m_slots.size())) {
            grow(m_slots.size() * 2);
        }
        if (m_ordered) {
            m_ordered->entries.insert(Entry{hash, static_cast<std::uint32_t>(position)});
        } else if (m_vacant != noSlot) {
            // The slots are as the search left them: the key goes where the probe stopped.
            m_slots[m_vacant] = Slot{static_cast<std::uint32_t>(position + 1), hash};
            ++m_count;
        } else {
            insert(position, hash);
        }
        m_vacant = noSlot;
    }

    // Makes room for `count` members at once.
    void reserve(size_t count)
    {
        if (!m_ordered && count > maxLoad(m_slots.size())) {
            grow(slotsFor(count));
        }
    }

    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    struct Slot
    {
        std::uint32_t position = 0; // one past the member's position; 0 for an empty slot
        std::uint32_t hash = 0;
    };

    // A member in the ordered index, and a key sought there.
    struct Entry
    {
        std::uint32_t hash;
        std::uint32_t position;
    };
    struct Sought
    {
        std::uint32_t hash;
        std::string_view key;
    };

    // Members ordered by hash, and by key where hashes are equal: keys made to share their
    // slots mostly differ in the rest of their hash, which settles most comparisons without
    // reading a key, and keys of one hash still cost a logarithmic search.
    struct EntryOrder
    {
        using is_transparent = void;
        const Pairs* members;

        std::string_view keyAt(std::uint32_t position) const { return (*members)[position].first; }
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.hash != b.hash ? a.hash < b.hash : keyAt(a.position) < keyAt(b.position);
        }
        bool operator()(const Entry& a, const Sought& b) const
        {
            return a.hash != b.hash ? a.hash < b.hash : keyAt(a.position) < b.key;
        }
        bool operator()(const Sought& a, const Entry& b) const
        {
            return a.hash != b.hash ? a.hash < b.hash : a.key < keyAt(b.position);
        }
    };

    // The entries of the tree lie together, apart from the members they point at.
    struct Ordered
    {
        explicit Ordered(const Pairs& members)
            : entries(EntryOrder{&members}, &nodes)
        {}
        std::pmr::monotonic_buffer_resource nodes;
        std::pmr::set<Entry, EntryOrder> entries;
    };

    // Slots filled to three quarters at most keep the probes short.
    static size_t maxLoad(size_t slotCount) { return slotCount / 4 * 3; }

    static size_t slotsFor(size_t count)
    {
        size_t slotCount = 64;
        while (maxLoad(slotCount) < count) {
            slotCount *= 2;
        }
        return slotCount;
    }

    // More slots, filled from the old ones: the hashes they keep spare hashing the keys again.
    void grow(size_t slotCount)
    {
        std::vector<Slot> old(slotCount);
        old.swap(m_slots);
        m_count = 0;
        m_vacant = noSlot;
        for (const Slot& slot : old) {
            if (slot.position != 0) {
                insert(slot.position - 1, slot.hash);
                if (m_ordered) {
                    return;
                }
            }
        }
    }

    void insert(size_t position, std::uint32_t hash)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        size_t passed = 0;
        while (m_slots[i].position != 0) {
            i = (i + 1) & mask;
            ++passed;
        }
        m_slots[i] = Slot{static_cast<std::uint32_t>(position + 1), hash};
        ++m_count;
        spend(passed);
    }

    // Counts the slots one look-up or insertion passed over. Keys spread by the hash pass
    // over a few at most on average; more than the allowance means keys made to collide.
    void spend(size_t passed)
    {
        m_probes += passed;
        m_allowance += m_tuning.probesPerLookUp;
        if (m_probes > m_allowance) {
            switchToOrdered();
        }
    }

    // The tree of every member; the slots go.
    void switchToOrdered()
    {
        m_ordered = std::make_unique<Ordered>(*m_members);
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
        for (size_t i = 0; i < m_members->size(); ++i) {
            m_ordered->entries.insert(Entry{hashOf((*m_members)[i].first), static_cast<std::uint32_t>(i)});
        }
        g_orderedIndexes.fetch_add(1, std::memory_order_relaxed);
    }

    const Pairs* m_members = nullptr;
    IndexTuning m_tuning;
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    // The empty slot where the last search stopped, until the slots change.
    static constexpr size_t noSlot = static_cast<size_t>(-1);
    size_t m_vacant = noSlot;
    // Slots passed over by this object's look-ups and insertions, and what they may pass over.
    size_t m_probes = 0;
    size_t m_allowance = 0;
    // The tree once the object's index has switched to it.
    std::unique_ptr<Ordered> m_ordered;
};

template <typename JsonValue> class Reader
{
    // The members of an ordered object (the index serves those alone).
    using Pairs = std::vector<std::pair<const std::string, JsonValue>>;

public:
    Reader(QByteArrayView text, int maxDepth, qsizetype parallelFrom)
        : m_begin(reinterpret_cast<const unsigned char*>(text.data()))
        , m_p(m_begin)
        , m_end(m_begin + text.size())
        , m_maxDepth(maxDepth)
        , m_parallelFrom(parallelFrom)
        , m_tuning(IndexTuning::current())
    {}

    bool read(JsonValue& root, QString& error)
    {
        const bool ok = readDocument(root);
        if (!ok) {
            error = errorText();
        }
        return ok;
    }

private:
    // Reads the element of an array at `depth` that spans [from, to), whitespace around it.
    Reader(const unsigned char* begin, const unsigned char* from, const unsigned char* to, int maxDepth,
           int depth, qsizetype parallelFrom, const IndexTuning& tuning)
        : m_begin(begin)
        , m_p(from)
        , m_end(to)
        , m_maxDepth(maxDepth)
        , m_parallelFrom(parallelFrom)
        , m_baseDepth(depth)
        , m_tuning(tuning)
    {}

    bool readDocument(JsonValue& root)
    {
        if (m_p != m_end && *m_p == 0xEF) {
            if (m_end - m_p < 3 || m_p[1] != 0xBB || m_p[2] != 0xBF) {
                return fail("invalid byte order mark");
            }
            m_p += 3;
        }
        return readTree(root, true);
    }

    // Reads one value and the whitespace after it up to the end: of the document (where a NUL
    // byte ends it too) or of an element.
    bool readTree(JsonValue& root, bool document)
    {
        // Open containers, innermost last; a value goes to `target`. Elements of a container
        // never move while one of its children is being filled.
        std::vector<Open>& open = m_open;
        JsonValue* target = &root;
        for (;;) {
            bool opened = false;
            if (!readValue(*target, opened)) {
                return false;
            }
            if (opened) {
                // A container that is not empty: read its first member or element.
                open.push_back(Open{target});
                if (!nextSlot(*target, target)) {
                    return false;
                }
                continue;
            }
            // A value is complete: close the containers it completes, then find the next slot.
            for (;;) {
                skipWhitespace();
                if (open.empty()) {
                    // nlohmann's lexer takes a NUL byte for the end of the input.
                    return m_p == m_end || (document && *m_p == '\0') ||
                           fail("unexpected text after the value");
                }
                JsonValue& container = *open.back().container;
                const char close = container.is_object() ? '}' : ']';
                if (m_p != m_end && *m_p == ',') {
                    ++m_p;
                    if (!nextSlot(container, target)) {
                        return false;
                    }
                    break;
                }
                if (m_p != m_end && *m_p == close) {
                    ++m_p;
                    if (open.back().index != noIndex) {
                        --m_indexesInUse;
                    }
                    open.pop_back();
                    continue;
                }
                return fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

    // Reads one value into `out`. A container that is not empty is only opened (`opened`),
    // for the caller to fill.
    bool readValue(JsonValue& out, bool& opened)
    {
        skipWhitespace();
        if (m_p == m_end) {
            return fail("unexpected end of input; expected a value");
        }
        if ((*m_p == '{' || *m_p == '[') && m_maxDepth != JsonReader::unlimitedDepth &&
            depth() >= m_maxDepth) {
            return fail(m_depthError.constData());
        }
        switch (*m_p) {
        case '{':
            ++m_p;
            out = JsonValue::object();
            opened = !closesAtOnce('}');
            return true;
        case '[':
            if (m_parallelFrom != JsonReader::oneThread && depth() <= maxParallelDepth &&
                m_end - m_p >= m_parallelFrom && readArrayInPieces(out)) {
                return true;
            }
            ++m_p;
            out = JsonValue::array();
            opened = !closesAtOnce(']');
            return true;
        case '"': {
            std::string text;
            if (!readString(text)) {
                return false;
            }
            out = std::move(text);
            return true;
        }
        case 't':
            return readLiteral("true", out, true);
        case 'f':
            return readLiteral("false", out, false);
        case 'n':
            return readLiteral("null", out, nullptr);
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
                return readNumber(out);
            }
            return fail("unexpected character; expected a value");
        }
    }

    // Containers open around the value being read.
    qsizetype depth() const { return static_cast<qsizetype>(m_open.size()) + m_baseDepth; }

    // Reads the array at m_p by pieces of its elements on several threads, each piece by a
    // reader of its own. The elements are found by their commas and closing bracket, outside
    // strings, at the array's own level; each piece is handed out as soon as the element
    // after it is found, and is read while the rest of the array is scanned. Text where that
    // finding goes wrong is no JSON, and some piece then fails to read as whole values:
    // false, with nothing read, and this reader goes on alone from the array, to fail where
    // one pass fails and say so.
    bool readArrayInPieces(JsonValue& out)
    {
        struct Piece
        {
            std::vector<const unsigned char*> starts;
            // The end of its last element: the comma after it, or the closing bracket.
            const unsigned char* end = nullptr;
            std::vector<JsonValue> values;
        };
        // An equal share of what is left of the text (most of it is this array, when it
        // is worth splitting), a few pieces for each thread: the last one found is small.
        const qsizetype pieceBytes =
            std::max<qsizetype>({1, m_parallelFrom / 4, (m_end - m_p) / ParallelChunks::mostChunks()});
        const int elementDepth = static_cast<int>(depth()) + 1;
        std::atomic<bool> failed{false};
        const auto readPiece = [this, &failed, elementDepth](Piece& piece) {
            piece.values.reserve(piece.starts.size());
            for (size_t i = 0; i < piece.starts.size(); ++i) {
                if (failed.load(std::memory_order_relaxed)) {
                    return;
                }
                const unsigned char* const to =
                    i + 1 < piece.starts.size() ? piece.starts[i + 1] - 1 : piece.end;
                Reader element(m_begin, piece.starts[i], to, m_maxDepth, elementDepth, m_parallelFrom,
                               m_tuning);
                if (!element.readTree(piece.values.emplace_back(), false)) {
                    failed.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        };
        // Pieces never move once added: a thread reads one while the next is filled.
        std::deque<Piece> pieces(1);
        // Declared after the pieces, so that it waits for their readers before they go;
        // made with the first piece handed out (most arrays are read in one).
        std::optional<ParallelChunks::Stream> stream;
        size_t count = 0;
        const unsigned char* const close = findElements(m_p + 1, [&](const unsigned char* start) {
            Piece& current = pieces.back();
            if (!current.starts.empty() && start - current.starts.front() >= pieceBytes) {
                current.end = start - 1;
                if (!stream) {
                    stream.emplace();
                }
                stream->add([&readPiece, &current] { readPiece(current); });
                pieces.emplace_back();
            }
            pieces.back().starts.push_back(start);
            ++count;
        });
        if (close == nullptr) {
            if (stream) {
                stream->finish();
            }
            // Scanned to the end in vain: not again for an array inside.
            m_parallelFrom = JsonReader::oneThread;
            return false;
        }
        // None handed out: too short, or one large element at its end (whose arrays inside
        // are read in pieces if they may be). Arrays at one level are apart: the text is
        // scanned once per level at most.
        if (pieces.size() == 1) {
            return false;
        }
        Piece& last = pieces.back();
        last.end = close;
        stream->add([&readPiece, &last] { readPiece(last); });
        stream->finish();
        if (failed.load()) {
            m_parallelFrom = JsonReader::oneThread;
            return false;
        }
        out = JsonValue::array();
        auto& elements = out.template get_ref<typename JsonValue::array_t&>();
        elements.reserve(count);
        for (Piece& piece : pieces) {
            std::move(piece.values.begin(), piece.values.end(), std::back_inserter(elements));
        }
        m_p = close + 1;
        return true;
    }

    // From `p`, just inside a string's opening quote: past its closing quote, the first one
    // after an even run of backslashes; null when the text ends first. The look-aheads skip
    // strings with it; reading them checks them.
    const unsigned char* afterString(const unsigned char* p) const
    {
        for (;;) {
            const unsigned char* quote = nextQuote(p);
            if (quote == nullptr) {
                return nullptr;
            }
            const unsigned char* run = quote;
            while (run != p && run[-1] == '\\') {
                --run;
            }
            if ((quote - run) % 2 == 0) {
                return quote + 1;
            }
            p = quote + 1;
        }
    }

    // The first quote from `p`, or null. Most strings are short (keys, names): their first
    // bytes are looked through here, and only a long one costs a call to memchr.
    const unsigned char* nextQuote(const unsigned char* p) const
    {
        const unsigned char* const near = p + std::min<std::ptrdiff_t>(m_end - p, 32);
        for (; p != near; ++p) {
            if (*p == '"') {
                return p;
            }
        }
        return static_cast<const unsigned char*>(std::memchr(p, '"', static_cast<size_t>(m_end - p)));
    }

    // From `p`, just inside an array's opening bracket: the start of each element, in order,
    // to `found`, and the array's closing bracket (null when the text ends first, or closes
    // with a brace).
    template <typename Found> const unsigned char* findElements(const unsigned char* p, Found&& found) const
    {
        found(p);
        size_t level = 0;
        while (p != m_end) {
            const unsigned char c = *p++;
            switch (c) {
            case '"':
                p = afterString(p);
                if (p == nullptr) {
                    return nullptr;
                }
                break;
            case '[':
            case '{':
                ++level;
                break;
            case ']':
            case '}':
                if (level == 0) {
                    return c == ']' ? p - 1 : nullptr;
                }
                --level;
                break;
            case ',':
                if (level == 0) {
                    found(p);
                }
                break;
            case ' ':
            case '\n':
                // An indented document: the indentation, eight spaces at a time.
                while (m_end - p >= 8 && std::memcmp(p, "        ", 8) == 0) {
                    p += 8;
                }
                break;
            default:
                break;
            }
        }
        return nullptr;
    }

    // An empty container: its closing bracket right after the opening one.
    bool closesAtOnce(char close)
    {
        skipWhitespace();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        return false;
    }

    // Makes room for the next element of an array, or reads the next key of an object, and
    // points `target` at the value to read.
    bool nextSlot(JsonValue& container, JsonValue*& target)
    {
        if (container.is_array()) {
            container.push_back(JsonValue());
            target = &container.back();
            return true;
        }
        skipWhitespace();
        if (m_p == m_end || *m_p != '"') {
            return fail("expected a key string");
        }
        std::string key;
        if (!readString(key)) {
            return false;
        }
        skipWhitespace();
        if (m_p == m_end || *m_p != ':') {
            return fail("expected ':' after a key");
        }
        ++m_p;
        auto& members = container.template get_ref<typename JsonValue::object_t&>();
        if constexpr (requires { members.capacity(); }) {
            target = &placeMember(members, std::move(key));
        } else {
            // A sorted map finds its place for a key in logarithmic time, as nlohmann's parser does.
            // A repeated key takes the last value.
            target = &members[std::move(key)];
        }
        return true;
    }

    // The value of `key` in the members of the innermost open object, an ordered one: a
    // repeated key keeps its first place and takes the last value, as nlohmann's parser does.
    template <typename Members> JsonValue& placeMember(Members& members, std::string&& key)
    {
        static_assert(std::is_same_v<typename Members::Container, Pairs>);
        Pairs& pairs = members;
        Open& open = m_open.back();
        std::uint32_t hash = 0;
        if (open.index == noIndex && pairs.size() < linearSearchMembers) {
            // Small objects, the records of every document, are searched faster than hashed.
            for (auto& member : pairs) {
                if (member.first == key) {
                    return member.second;
                }
            }
        } else {
            if (open.index == noIndex) {
                if (m_indexesInUse == m_indexes.size()) {
                    m_indexes.emplace_back();
                }
                open.index = m_indexesInUse++;
                m_indexes[open.index].rebuild(pairs, m_tuning);
            }
            hash = m_indexes[open.index].hashOf(key);
            const size_t found = m_indexes[open.index].find(key, hash);
            if (found != MemberIndex<Pairs>::npos) {
                return pairs[found].second;
            }
        }
        size_t wanted = pairs.size() + 1;
        if (wanted > pairs.capacity() && pairs.size() >= lookAheadMembers && m_p >= m_scannedUntil) {
            // A large object: room for all its members at once, rather than a copy of them all
            // at each growth, each time into memory fresh from the system.
            wanted = pairs.size() + membersAhead();
            if (open.index != noIndex) {
                m_indexes[open.index].reserve(wanted);
            }
        }
        growMembers(pairs, wanted);
        pairs.emplace_back(std::move(key), JsonValue());
        if (open.index != noIndex) {
            m_indexes[open.index].add(pairs.size() - 1, hash);
        }
        return pairs.back().second;
    }

    // An ordered object keeps its members in a vector of pairs whose keys are const, so the
    // vector's own growth copies every member, and a member holding the rest of a tree is
    // copied whole once per growth at every level above it. Grow it here by moving values.
    template <typename Pairs> static void growMembers(Pairs& members, size_t wanted)
    {
        if (wanted <= members.capacity()) {
            return;
        }
        Pairs grown;
        grown.reserve(std::max({size_t{4}, 2 * members.size(), wanted}));
        for (auto& member : members) {
            grown.emplace_back(member.first, std::move(member.second));
        }
        members = std::move(grown);
    }

    // How many members the object being read has from the one whose value comes next to its
    // end: one more than the commas at its own level before its closing brace. A hint only
    // (repeated keys take one place, text that does not parse counts anyhow), and never more
    // than the text holds: a member takes five bytes at least. The text scanned is not
    // scanned again for an object inside it, so reading stays linear.
    size_t membersAhead()
    {
        size_t commas = 0;
        size_t depth = 0;
        const unsigned char* p = m_p;
        while (p != m_end) {
            const unsigned char c = *p++;
            if (c == '"') {
                p = afterString(p);
                if (p == nullptr) {
                    p = m_end;
                    break;
                }
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    break;
                }
                --depth;
            } else if (c == ',' && depth == 0) {
                ++commas;
            }
        }
        const size_t scanned = static_cast<size_t>(p - m_p);
        m_scannedUntil = p;
        return std::min(commas + 1, scanned / 5 + 1);
    }

    void skipWhitespace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }

    template <typename T> bool readLiteral(std::string_view word, JsonValue& out, T value)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() ||
            std::string_view(reinterpret_cast<const char*>(m_p), word.size()) != word) {
            return fail("invalid literal");
        }
        m_p += word.size();
        out = value;
        return true;
    }

    bool isDigit() const { return m_p != m_end && *m_p >= '0' && *m_p <= '9'; }

    bool readNumber(JsonValue& out)
    {
        const char* const start = reinterpret_cast<const char*>(m_p);
        const bool negative = *m_p == '-';
        if (negative) {
            ++m_p;
        }
        if (!isDigit()) {
            return fail("invalid number");
        }
        // A leading zero stands alone; what follows it is the next token.
        if (*m_p++ != '0') {
            while (isDigit()) {
                ++m_p;
            }
        }
        bool integral = true;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (!isDigit()) {
                return fail("invalid number; expected a digit after '.'");
            }
            while (isDigit()) {
                ++m_p;
            }
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) {
                ++m_p;
            }
            if (!isDigit()) {
                return fail("invalid number; expected a digit in the exponent");
            }
            while (isDigit()) {
                ++m_p;
            }
        }
        const char* const end = reinterpret_cast<const char*>(m_p);
        // Integers that fit 64 bits stay integers (unsigned when not negative); others are doubles.
        if (integral && negative) {
            std::int64_t n = 0;
            if (std::from_chars(start, end, n).ec == std::errc()) {
                out = n;
                return true;
            }
        } else if (integral) {
            std::uint64_t n = 0;
            if (std::from_chars(start, end, n).ec == std::errc()) {
                out = n;
                return true;
            }
        }
        double d = 0;
        if (std::from_chars(start, end, d).ec == std::errc::result_out_of_range) {
            d = strtodInCLocale(start, end);
        }
        if (!std::isfinite(d)) {
            return fail("number overflow");
        }
        out = d;
        return true;
    }

    // What strtod answers out of range (infinity or a value near zero), as nlohmann reads it.
    static double strtodInCLocale(const char* start, const char* end)
    {
        std::string token(start, end);
        // strtod follows the locale's decimal point.
        const char point = *std::localeconv()->decimal_point;
        std::replace(token.begin(), token.end(), '.', point);
        return std::strtod(token.c_str(), nullptr);
    }

    // Reads a string at its opening quote. Bytes that need no attention are copied in runs.
    bool readString(std::string& out)
    {
        ++m_p;
        const unsigned char* run = m_p;
        for (;;) {
            while (m_p != m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\') {
                ++m_p;
            }
            if (m_p == m_end) {
                return fail("unterminated string");
            }
            const unsigned char c = *m_p;
            if (c == '"') {
                out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(m_p - run));
                ++m_p;
                return true;
            }
            if (c == '\\') {
                out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(m_p - run));
                if (!readEscape(out)) {
                    return false;
                }
                run = m_p;
                continue;
            }
            if (c < 0x20) {
                return fail("control character in a string must be escaped");
            }
            const int length = utf8SequenceLength();
            if (length == 0) {
                return fail("invalid UTF-8 in a string");
            }
            m_p += length;
        }
    }

    // The length of the well-formed UTF-8 sequence at m_p (RFC 3629: no overlong forms, no
    // surrogates, nothing past U+10FFFF), or 0.
    int utf8SequenceLength() const
    {
        const auto left = m_end - m_p;
        auto in = [&](int i, unsigned char low, unsigned char high) {
            return i < left && m_p[i] >= low && m_p[i] <= high;
        };
        const unsigned char c = *m_p;
        if (c >= 0xC2 && c <= 0xDF) {
            return in(1, 0x80, 0xBF) ? 2 : 0;
        }
        if (c == 0xE0) {
            return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c == 0xED) {
            return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c == 0xF0) {
            return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        if (c >= 0xF1 && c <= 0xF3) {
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        if (c == 0xF4) {
            return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    bool readEscape(std::string& out)
    {
        ++m_p; // the backslash
        if (m_p == m_end) {
            return fail("unterminated string");
        }
        const unsigned char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(static_cast<char>(c));
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            --m_p;
            return fail("invalid escape in a string");
        }
        char32_t code = 0;
        if (!readHex4(code)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            char32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
                return fail("a high surrogate must be followed by a low surrogate");
            }
            m_p += 2;
            if (!readHex4(low)) {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
                return fail("a high surrogate must be followed by a low surrogate");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("a low surrogate must follow a high surrogate");
        }
        appendUtf8(out, code);
        return true;
    }

    bool readHex4(char32_t& code)
    {
        if (m_end - m_p < 4) {
            return fail("'\\u' must be followed by four hex digits");
        }
        code = 0;
        for (int i = 0; i < 4; ++i, ++m_p) {
            const unsigned char c = *m_p;
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return fail("'\\u' must be followed by four hex digits");
            }
            code = code * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    static void appendUtf8(std::string& out, char32_t code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool fail(const char* what)
    {
        m_error = what;
        m_errorAt = m_p;
        return false;
    }

    QString errorText() const
    {
        int line = 1;
        const unsigned char* lineStart = m_begin;
        for (const unsigned char* p = m_begin; p < m_errorAt; ++p) {
            if (*p == '\n') {
                ++line;
                lineStart = p + 1;
            }
        }
        return QStringLiteral("syntax error at line %1, column %2: %3")
            .arg(QString::number(line), QString::number(m_errorAt - lineStart + 1),
                 QString::fromLatin1(m_error));
    }

    const unsigned char* const m_begin;
    const unsigned char* m_p;
    const unsigned char* const m_end;
    const int m_maxDepth;
    // Arrays at least this long are read in pieces; oneThread once that failed, or inside one.
    qsizetype m_parallelFrom;
    // Containers open around the text this reader reads (an element's reader).
    const int m_baseDepth = 0;
    // How large objects are indexed, the same for every piece of one read.
    const IndexTuning m_tuning;
    const QByteArray m_depthError = QByteArrayLiteral("nested deeper than ") +
                                    QByteArray::number(m_maxDepth) + QByteArrayLiteral(" levels");
    static constexpr size_t noIndex = static_cast<size_t>(-1);
    // Objects with fewer members than this are searched for a repeated key; larger ones are indexed.
    static constexpr size_t linearSearchMembers = 16;
    // Objects that grow past this many members are measured ahead (membersAhead).
    static constexpr size_t lookAheadMembers = 1024;
    // Arrays opened within this many containers may be read in pieces: a long list whose
    // records are few and large (groups) is read in pieces of their members too. Each level
    // scans its text once more.
    static constexpr qsizetype maxParallelDepth = 4;

    struct Open
    {
        JsonValue* container;
        // The container's entry in m_indexes once it is a large object.
        size_t index = noIndex;
    };
    std::vector<Open> m_open;
    // The end of the text membersAhead has scanned.
    const unsigned char* m_scannedUntil = m_begin;
    // Indexes of the large objects still open, outermost first; kept for reuse when they close.
    std::vector<MemberIndex<Pairs>> m_indexes;
    size_t m_indexesInUse = 0;
    const char* m_error = "";
    const unsigned char* m_errorAt = nullptr;
};

} // namespace

template <typename JsonValue>
bool JsonReader::read(QByteArrayView text, JsonValue& out, QString& error, int maxDepth,
                      qsizetype parallelFrom)
{
    return Reader<JsonValue>(text, maxDepth, parallelFrom).read(out, error);
}

template bool JsonReader::read(QByteArrayView, nlohmann::json&, QString&, int, qsizetype);
template bool JsonReader::read(QByteArrayView, nlohmann::ordered_json&, QString&, int, qsizetype);

void JsonReaderTesting::setMemberIndexTuning(std::optional<MemberIndexTuning> tuning)
{
    const MemberIndexTuning chosen = tuning.value_or(defaultIndexTuning);
    g_fixedSeed.store(chosen.fixedSeed);
    g_hashMask.store(chosen.hashMask);
    g_probeSlack.store(chosen.probeSlack);
    g_probesPerLookUp.store(chosen.probesPerLookUp);
}

std::uint32_t JsonReaderTesting::memberIndexHash(std::string_view key)
{
    return IndexTuning::current().hashOf(key);
}

size_t JsonReaderTesting::orderedIndexCount()
{
    return g_orderedIndexes.load();
}

} // namespace marbletray

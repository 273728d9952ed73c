/*
 * Turns the text of one address field into a stored link. Typing, drops and pastes all end in that
 * field, whose change signal asks the checker about paths and refreshes the icon, the caption and
 * the Add button. Drops and pastes first become candidates, tried in order until one proves valid.
 * Adding checks a path again, then stores the link, announces it and dismisses the view. Checker
 * answers arrive later, so each callback first compares the field's text or the intake generation
 * with what it started from, and the inspected text and kind are set together.
 */
#include "capture/BriskAddLinkView.h"

#include "capture/BriskAddDropZone.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/desktop/Clipboard.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log briskAddLinkViewLog("BriskAdd");

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString mozUrlFormat = QStringLiteral("text/x-moz-url");
const QString gnomeFilesFormat = QStringLiteral("x-special/gnome-copied-files");
const QString plainTextFormat = QStringLiteral("text/plain");

/// The non-comment lines of a URI list (RFC 2483), in order.
QStringList uriLines(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Trimming also removes the carriage return that ends each line of a URI list.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            lines.append(line);
        }
    }
    return lines;
}

/// "text/x-moz-url" is UTF-16 (address, line break, title); some senders use UTF-8.
QString mozUrlText(const QByteArray& bytes)
{
    QString text;
    // A zero second byte marks little-endian UTF-16 that starts with an ASCII character: "h" is 68
    // 00. An odd byte count cannot be UTF-16 and is read as UTF-8.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.at(1) == '\0') {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    } else {
        text = QString::fromUtf8(bytes);
    }
    // Keeps the address line and drops the title, along with any terminating null and the carriage
    // return before the line break.
    return text.section(QLatin1Char('\n'), 0, 0).remove(QChar(u'\0')).trimmed();
}

// The indent is part of the picture, 16 units per level: depth 2 gives a pixmap 48 wide with the
// icon at x = 32. This shows the tree in a flat combo box.
QPixmap groupPickerIcon(const LinkItem& group, qint64 depth, qreal dpr)
{
    const int indent = static_cast<int>(depth) * 16;
    QPixmap pixmap(QSize(indent + 16, 16) * dpr);
    // Set before painting so that the painter works in logical units: at ratio 2 the 48 by 16
    // picture has 96 by 32 pixels, yet the icon is still placed at 32.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    group.icon(16).paint(&painter, QRect(indent, 0, 16, 16));
    return pixmap;
}

} // namespace

BriskAddLinkView::BriskAddLinkView(LinkStore& linkStore, std::optional<QUuid> initialGroupId,
                                   std::function<void()> onDismiss, ExistenceChecker& checker,
                                   QWidget* parent)
    : QWidget(parent)
    , m_linkStore(linkStore)
    , m_onDismiss(std::move(onDismiss))
    , m_checker(&checker)
    , m_selectedGroupId(initialGroupId)
{
    setObjectName(QStringLiteral("briskAddLinkView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    setFixedWidth(contentWidth);

    m_dropZone = new BriskAddDropZone([](const QMimeData* data) { return acceptsDrag(data); },
                                      [this](const QMimeData* data) { return handleDrop(data); }, this);
    column->addWidget(m_dropZone);

    m_groupPicker = new QComboBox(this);
    m_groupPicker->setObjectName(QStringLiteral("groupPickerComboBox"));
    column->addWidget(m_groupPicker);
    buildPicker();

    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("nameLineEdit"));
    m_nameField->setPlaceholderText(qtTrId("edit.linkName"));
    column->addWidget(m_nameField);

    m_urlField = new QLineEdit(this);
    m_urlField->setObjectName(QStringLiteral("urlLineEdit"));
    m_urlField->setPlaceholderText(qtTrId("briskAdd.urlPlaceholder"));
    column->addWidget(m_urlField);
    // What the user types first is the address (the name is optional): focusing the view
    // puts the cursor there.
    setFocusProxy(m_urlField);

    auto* buttons = new QHBoxLayout;
    m_pasteButton = new QPushButton(qtTrId("briskAdd.paste"), this);
    m_pasteButton->setObjectName(QStringLiteral("pastePushButton"));
    m_pasteButton->setAccessibleName(qtTrId("briskAdd.paste"));
    const int glyph = m_pasteButton->fontMetrics().height();
    m_pasteButton->setIconSize(QSize(glyph, glyph));
    m_pasteButton->setIcon(QIcon(
        QPixmap::fromImage(Symbols::image(QStringLiteral("doc.on.clipboard"), glyph,
                                          palette().color(QPalette::ButtonText), devicePixelRatioF()))));
    m_cancelButton = new QPushButton(qtTrId("sheet.cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelPushButton"));
    m_cancelButton->setAccessibleName(qtTrId("sheet.cancel"));
    m_addButton = new QPushButton(qtTrId("sheet.add"), this);
    m_addButton->setObjectName(QStringLiteral("addPushButton"));
    m_addButton->setAccessibleName(qtTrId("sheet.add"));
    // Return is handled once, by the view (a dialog's default button would act a second time).
    for (QPushButton* button : {m_pasteButton, m_cancelButton, m_addButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addWidget(m_pasteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_addButton);
    column->addLayout(buttons);

    connect(m_pasteButton, &QPushButton::clicked, this, &BriskAddLinkView::pasteFromClipboard);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_onDismiss) {
            m_onDismiss();
        }
    });
    connect(m_addButton, &QPushButton::clicked, this, &BriskAddLinkView::addLink);
    // textChanged also fires for setText, so a dropped or pasted address gets the same check as a
    // typed one. textEdited fires for the user's edits alone, so filling the field from an intake
    // does not make that intake stale.
    connect(m_urlField, &QLineEdit::textChanged, this, &BriskAddLinkView::urlTextChanged);
    // A typed address replaces whatever an earlier drop or paste still had in flight.
    connect(m_urlField, &QLineEdit::textEdited, this, [this] { ++m_intakeGeneration; });
    // Sets the first icon and caption, and disables Add while the address is empty.
    refresh();
}

BriskAddLinkView::~BriskAddLinkView() = default;

QString BriskAddLinkView::linkName() const
{
    return m_nameField->text();
}

QString BriskAddLinkView::linkURL() const
{
    return m_urlField->text();
}

QLabel* BriskAddLinkView::captionLabel() const
{
    return m_dropZone->caption();
}

// Runs once, from the constructor: it appends the entries and connects the signal, so a second
// call would double both.
void BriskAddLinkView::buildPicker()
{
    const std::vector<GroupEntry> groups = m_linkStore.allGroups();
    m_groupPicker->setVisible(!groups.empty());
    m_groupPicker->addItem(qtTrId("briskAdd.selectFolder"));
    m_groupPicker->insertSeparator(1);
    // Index 0 is the entry for no group and 1 the separator, so the first group lands at 2. Zero
    // therefore also means "not matched yet", and an initial group that is not in the list leaves
    // entry 0 showing.
    int selected = 0;
    const qreal dpr = devicePixelRatioF();
    for (const GroupEntry& entry : groups) {
        m_groupPicker->addItem(QIcon(groupPickerIcon(entry.group, entry.depth, dpr)),
                               PlainText::oneLine(entry.group.name), entry.group.id);
        if (m_selectedGroupId && entry.group.id == *m_selectedGroupId && selected == 0) {
            selected = m_groupPicker->count() - 1;
        }
    }
    if (!groups.empty()) {
        // The icon size is shared by all rows, so it is taken from the deepest group; a smaller
        // one would shrink the indented pictures. The search needs at least one group, hence the
        // test above.
        const int widest = static_cast<int>(
            std::max_element(groups.begin(), groups.end(), [](const GroupEntry& a, const GroupEntry& b) {
                return a.depth < b.depth;
            })->depth);
        m_groupPicker->setIconSize(QSize(widest * 16 + 16, 16));
    }
    m_groupPicker->setCurrentIndex(selected);
    connect(m_groupPicker, &QComboBox::activated, this, [this](int index) {
        // The first entry was added without data, so choosing it clears the group and the link
        // goes to the top level.
        const QVariant id = m_groupPicker->itemData(index);
        m_selectedGroupId = id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
    });
}

LinkType BriskAddLinkView::detectedType() const
{
    const QString t = linkURL().trimmed();
    // An earlier answer does not carry over to new text: after "/tmp" was looked at, "/tmp/a"
    // counts as an address until its own answer arrives.
    if (isPathText(t) && t == m_inspectedText) {
        if (m_inspectedKind == PathKind::Directory) {
            return LinkType::Folder;
        }
        if (m_inspectedKind == PathKind::File) {
            return LinkType::File;
        }
    }
    return LinkType::Url;
}

bool BriskAddLinkView::canAdd() const
{
    const QString t = linkURL().trimmed();
    // Once a link is stored, m_added stays set, so one view adds at most one link.
    if (t.isEmpty() || m_added) {
        return false;
    }
    if (isAcceptedAddress(t)) {
        return true;
    }
    // A path can be added only after the checker has found something under exactly this text. A
    // check still under way is left out here; refresh() and addLink() test m_adding themselves.
    return isPathText(t) && t == m_inspectedText && m_inspectedKind != PathKind::Missing;
}

void BriskAddLinkView::urlTextChanged()
{
    const QString t = linkURL().trimmed();
    // Text already looked at is not asked about again. takeFirstValid() relies on this when it
    // records its answer before filling the field.
    if (isPathText(t) && t != m_inspectedText && m_checker) {
        // Looked at off the main thread; the answer counts only for the text it was asked for.
        m_checker->inspect(expandTilde(t), this, [this, t](PathKind kind) {
            if (linkURL().trimmed() == t) {
                m_inspectedText = t;
                m_inspectedKind = kind;
                refresh();
            }
        });
    }
    // Runs without waiting for the checker: an accepted address enables Add at once, while a new
    // path keeps it disabled until the answer refreshes again.
    refresh();
}

void BriskAddLinkView::refresh()
{
    m_dropZone->setIconName(iconName());
    m_dropZone->setCaption(linkURL());
    // While addLink() waits for its check the text may still be addable, so m_adding is what holds
    // the button back.
    m_addButton->setEnabled(canAdd() && !m_adding);
    Q_EMIT stateChanged();
}

void BriskAddLinkView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (canAdd()) {
            addLink();
        }
        // Accepted even when nothing can be added, so that Return does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_onDismiss) {
            m_onDismiss();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void BriskAddLinkView::addLink()
{
    // A second click or Return is ignored, both while the path is being checked and after the link
    // is stored.
    if (m_added || m_adding) {
        return;
    }
    const QString t = linkURL().trimmed();
    if (t.isEmpty()) {
        return;
    }
    if (isAcceptedAddress(t)) {
        finishAdd(t, LinkType::Url);
        return;
    }
    if (!isPathText(t) || !m_checker) {
        return;
    }
    // The path may have gone since it was last looked at: look again before adding.
    m_adding = true;
    // Shows Add as disabled for as long as the check runs.
    refresh();
    m_checker->inspect(expandTilde(t), this, [this, t](PathKind kind) {
        // Cleared before anything else, so that each refresh below can enable the button again.
        m_adding = false;
        // The text changed during the check, so the answer belongs to another path. Nothing is
        // stored and the user has to add again.
        if (linkURL().trimmed() != t) {
            refresh();
            return;
        }
        // Recorded on failure too: a path that has gone then makes canAdd() false and the button
        // stays disabled.
        m_inspectedText = t;
        m_inspectedKind = kind;
        if (kind == PathKind::Missing) {
            refresh();
            return;
        }
        finishAdd(t, kind == PathKind::Directory ? LinkType::Folder : LinkType::File);
    });
}

void BriskAddLinkView::finishAdd(const QString& trimmed, LinkType type)
{
    QString path = trimmed;
    if (type == LinkType::File || type == LinkType::Folder) {
        path = expandTilde(trimmed);
        // A path that maps to a network share is stored as that share's encoded address. Changing
        // the type here also steers the naming and the icon fetch below.
        if (const std::optional<QUrl> share = LinkItem::networkURL(path)) {
            path = share->toString(QUrl::FullyEncoded);
            type = LinkType::Url;
        }
    }
    QString name = linkName().trimmed();
    if (name.isEmpty()) {
        const QUrl url(path, QUrl::TolerantMode);
        // Without a typed name, an address is called by its host, or by its whole text when it has
        // none, as with "tel:123". A path such as "/docs/report.pdf" gives "report".
        if (type == LinkType::Url && url.isValid() && !url.scheme().isEmpty()) {
            name = url.host().isEmpty() ? path : url.host();
        } else {
            name = nameWithoutExtension(lastPathComponent(path));
        }
    }
    const LinkItem item = LinkItem::make(name, path, type);
    if (m_selectedGroupId) {
        if (!m_linkStore.addLinkToGroup(item, *m_selectedGroupId)) {
            // The group went while the window was open: the link is kept at the top level.
            briskAddLinkViewLog.info("Groupe introuvable, lien ajouté au premier niveau");
            m_linkStore.addLink(item);
        }
    } else {
        m_linkStore.addLink(item);
    }
    // Sent after the link is in the store, so that a listener can look the id up.
    Q_EMIT AppEvents::instance().linkAdded(item.id);
    // Tests the type as it stands now, so a share turned into an address above is included.
    if (type == LinkType::Url) {
        m_linkStore.fetchFavicon(item);
    }
    m_added = true;
    refresh();
    // Comes last: the callback may take the view down, and no member is used after it.
    if (m_onDismiss) {
        m_onDismiss();
    }
}

bool BriskAddLinkView::acceptsDrag(const QMimeData* data)
{
    if (!data) {
        return false;
    }
    // The first format present decides alone: a URI list over the limit refuses the drag even if
    // its plain text is short.
    for (const QString& format : {uriListFormat, plainTextFormat}) {
        if (data->hasFormat(format)) {
            return data->data(format).size() <= maxIntakeBytes;
        }
    }
    return data->hasText() && data->text().size() <= maxIntakeBytes;
}

std::optional<BriskAddLinkView::Candidate> BriskAddLinkView::candidateFromUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty()) {
        return std::nullopt;
    }
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        return Candidate{path, nameWithoutExtension(lastPathComponent(path))};
    }
    return Candidate{url.toString(QUrl::FullyEncoded), url.host()};
}

bool BriskAddLinkView::handleDrop(const QMimeData* data)
{
    if (!acceptsDrag(data)) {
        return false;
    }
    std::optional<Candidate> candidate;
    bool offered = false;
    if (data->hasFormat(uriListFormat)) {
        offered = true;
        const QStringList lines = uriLines(data->data(uriListFormat));
        // A list with no usable line gives no candidate, and the plain text is not tried in its
        // place.
        if (!lines.isEmpty()) {
            candidate = candidateFromUrl(QUrl(lines.first(), QUrl::StrictMode));
        }
    } else if (data->hasText()) {
        offered = true;
        candidate = Candidate{data->text().trimmed(), std::nullopt};
    }
    if (!offered) {
        return false;
    }
    // Bumped even when the drop yields nothing, so answers still due for an earlier drop or paste
    // are ignored.
    const quint64 generation = ++m_intakeGeneration;
    if (candidate && !candidate->text.isEmpty()) {
        // The fields change after the drop event has returned.
        QMetaObject::invokeMethod(
            this, [this, c = *candidate, generation] { takeFirstValid({c}, 0, generation); },
            Qt::QueuedConnection);
    }
    // Means that the data was taken, not that it was valid; that shows only once the queued call
    // has run.
    return true;
}

void BriskAddLinkView::pasteFromClipboard()
{
    Clipboard& clipboard = Clipboard::system();
    std::vector<Candidate> candidates;
    // A missing format and one over the size limit look the same to the caller, so either way the
    // next source gets its turn.
    const auto read = [&clipboard](const QString& format) -> std::optional<QByteArray> {
        if (!clipboard.hasFormat(format)) {
            return std::nullopt;
        }
        QByteArray bytes = clipboard.data(format);
        if (bytes.size() > maxIntakeBytes) {
            return std::nullopt;
        }
        return bytes;
    };
    // 1. The first address of the list, as given; files come through their path below.
    std::optional<QString> first;
    if (const auto list = read(uriListFormat)) {
        if (const QStringList lines = uriLines(*list); !lines.isEmpty()) {
            first = lines.first();
        }
    } else if (const auto moz = read(mozUrlFormat)) {
        first = mozUrlText(*moz);
    }
    // Local files are left out because "file" is an accepted scheme: the raw line would pass as a
    // web-style address and the link would not be typed as a file or folder.
    if (first && !first->isEmpty() && !QUrl(*first).isLocalFile()) {
        candidates.push_back(Candidate{*first, std::nullopt});
    }
    // 2. The addresses on the clipboard: a file gives its path.
    QStringList urls;
    if (const auto list = read(uriListFormat)) {
        urls = uriLines(*list);
    }
    if (urls.isEmpty()) {
        if (const auto files = read(gnomeFilesFormat)) {
            // "copy" or "cut", then one address per line.
            urls = uriLines(*files).mid(1);
        }
    }
    if (!urls.isEmpty()) {
        if (auto candidate = candidateFromUrl(QUrl(urls.first(), QUrl::StrictMode))) {
            // The suggested name is dropped, so a paste leaves the name field alone, unlike a
            // drop. A web address may now be listed twice, as given and encoded, which does no
            // harm because the first valid one ends the search.
            candidates.push_back(Candidate{candidate->text, std::nullopt});
        }
    }
    // 3. The text, trimmed.
    if (const std::optional<QString> text = clipboard.text(); text && text->size() <= maxIntakeBytes) {
        candidates.push_back(Candidate{text->trimmed(), std::nullopt});
    }
    // The generation goes up even with no candidates, so a paste always replaces an intake still
    // waiting.
    takeFirstValid(std::move(candidates), 0, ++m_intakeGeneration);
}

// Accepted addresses are settled within the loop, but a path ends it and the checker's callback
// goes on from the next index. With a missing path followed by an address, the callback calls back
// in with index 1 and the address is taken. If no candidate is valid, the fields stay as they
// were.
void BriskAddLinkView::takeFirstValid(std::vector<Candidate> candidates, size_t index, quint64 generation)
{
    for (; index < candidates.size(); ++index) {
        if (generation != m_intakeGeneration || m_added) {
            return;
        }
        const Candidate& candidate = candidates[index];
        const auto apply = [this](const Candidate& c) {
            m_urlField->setText(c.text);
            // A name the user has already typed is not overwritten.
            if (c.name && linkName().isEmpty()) {
                m_nameField->setText(*c.name);
            }
        };
        if (candidate.text.isEmpty()) {
            continue;
        }
        if (isAcceptedAddress(candidate.text)) {
            apply(candidate);
            return;
        }
        if (isPathText(candidate.text) && m_checker) {
            m_checker->inspect(expandTilde(candidate.text), this,
                               [this, candidates, index, generation, apply](PathKind kind) {
                                   // Tested again because an edit, a newer intake or a finished
                                   // add may have come while the path was being checked.
                                   if (generation != m_intakeGeneration || m_added) {
                                       return;
                                   }
                                   if (kind == PathKind::Missing) {
                                       takeFirstValid(candidates, index + 1, generation);
                                       return;
                                   }
                                   // Recorded before the field is filled: setText() runs
                                   // urlTextChanged() at once, which then finds the path already
                                   // looked at, asks nothing and shows the right icon straight
                                   // away.
                                   m_inspectedText = candidates[index].text.trimmed();
                                   m_inspectedKind = kind;
                                   apply(candidates[index]);
                               });
            return;
        }
    }
}

} // namespace marbletray

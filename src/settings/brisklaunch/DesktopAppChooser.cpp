/*
 * Builds a window-modal dialog in which the user searches a list of applications and picks one.
 * The constructor lays out the widgets and starts a background read; until showRows() receives the
 * result, m_listed is false and neither selecting nor picking does anything. After that, a change
 * of the search text narrows the model and selects its first row. Return, a double-click and the
 * choose button all end in pickCurrent(), which emits picked() at most once and then accepts the
 * dialog.
 */
#include "settings/brisklaunch/DesktopAppChooser.h"

#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "settings/brisklaunch/DesktopAppListModel.h"
#include "views/CapsuleButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <memory>

namespace marbletray {
namespace {

/// The list as read and sorted on the worker; shared so that the worker keeps it alive.
using Rows = std::vector<DesktopAppListModel::Row>;

} // namespace

DesktopAppChooser::DesktopAppChooser(DesktopApps& apps, QWidget* parent)
    : QDialog(parent)
    , m_model(new DesktopAppListModel(this))
{
    setObjectName(QStringLiteral("desktopAppChooserDialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(Strings::text(QStringLiteral("brisklaunch.appChooser.title")));
    resize(380, 440);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* title = new QLabel(Strings::text(QStringLiteral("brisklaunch.appChooser.title")), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("appSearchLineEdit"));
    m_search->setPlaceholderText(Strings::text(QStringLiteral("brisklaunch.appChooser.searchPlaceholder")));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("appListView"));
    m_list->setModel(m_model);
    // One row height for all: the view never measures every row, and asks for the icons of
    // the rows it shows only.
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(24, 24));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
    column->addWidget(m_list, 1);

    m_status = new QLabel(Strings::text(QStringLiteral("brisklaunch.appChooser.loading")), this);
    m_status->setObjectName(QStringLiteral("appChooserStatusLabel"));
    m_status->setTextFormat(Qt::PlainText);
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Capsule buttons are no default buttons: Return acts once, through pickCurrent().
    auto* cancel = new CapsuleButton(
        QStringLiteral("brisklaunch.addWeb.cancel"), QString(), QColor(), false, false, [this] { reject(); },
        this);
    cancel->setObjectName(QStringLiteral("cancelAppButton"));
    buttons->addWidget(cancel);
    auto* choose = new CapsuleButton(
        QStringLiteral("brisklaunch.appChooser.choose"), QString(), QColor(), true, false,
        [this] { pickCurrent(); }, this);
    choose->setObjectName(QStringLiteral("chooseAppButton"));
    buttons->addWidget(choose);
    column->addLayout(buttons);

    // Text typed while the list is still loading is already stored as the model's query. A changed
    // query resets the model, which drops the view's current row, so the first row has to be
    // selected again.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setQuery(text);
        selectFirstRow();
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        m_list->setCurrentIndex(index);
        pickCurrent();
    });

    // Reading the application folders touches the disk: a worker reads and sorts.
    DesktopApps* source = &apps;
    // The worker gets only the pointer to the application source and touches no widget or model;
    // the second function hands the finished rows to the model.
    Dispatch::background(
        this,
        [source] { return std::make_shared<Rows>(DesktopAppListModel::sortedRows(source->applications())); },
        [this](const std::shared_ptr<Rows>& rows) {
            m_model->setRows(std::move(*rows));
            showRows();
        });
    m_search->setFocus();
}

DesktopAppChooser::~DesktopAppChooser() = default;

void DesktopAppChooser::showRows()
{
    // Must be set before selectFirstRow(), which returns at once while it is false.
    m_listed = true;
    m_model->setQuery(m_search->text());
    m_status->setVisible(m_model->rowCount() == 0);
    // Replaces the loading text for good. From here on the label is hidden while rows are shown
    // and says this when there are no applications or a search matches none.
    m_status->setText(Strings::text(QStringLiteral("brisklaunch.appChooser.none")));
    selectFirstRow();
    Q_EMIT listed();
}

void DesktopAppChooser::selectFirstRow()
{
    if (!m_listed)
        return;
    m_status->setVisible(m_model->rowCount() == 0);
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}

void DesktopAppChooser::pickCurrent()
{
    if (m_picked || !m_listed)
        return;
    // Without a current row the index is invalid and its row is -1, for which entryAt() returns
    // nothing: the dialog then stays open.
    const std::optional<DesktopAppEntry> entry = m_model->entryAt(m_list->currentIndex().row());
    if (!entry)
        return;
    // Set before the signal, so that a slot that leads back here cannot pick a second time.
    m_picked = true;
    Q_EMIT picked(*entry);
    accept();
}

bool DesktopAppChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_search && watched != m_list))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pickCurrent();
        // The key is consumed even when nothing could be picked, so neither the dialog nor the
        // list acts on it as well.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == m_search) {
            // The list moves while the search field keeps the focus.
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
            // Delivered before sendEvent() returns, so an event on the stack is enough. It passes
            // through this filter again with the list as `watched`, skips this branch and reaches
            // the list's own handling.
            QCoreApplication::sendEvent(m_list, &forwarded);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace marbletray

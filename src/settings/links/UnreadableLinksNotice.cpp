#include "settings/links/UnreadableLinksNotice.h"

#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "platform/look/WriteFailure.h"
#include "views/SymbolLabel.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace marbletray {
namespace {
const Log unreadableLinksNoticeLog("Settings");
} // namespace

UnreadableLinksNotice::UnreadableLinksNotice(LinkStore& store, QWidget* parent)
    : QFrame(parent)
    , m_store(store)
    , m_messageLabel(new QLabel(this))
    , m_errorLabel(new QLabel(this))
    , m_saveButton(new QPushButton(Strings::text(QStringLiteral("links.unreadable.save")), this))
    , m_dismissButton(new QPushButton(Strings::text(QStringLiteral("links.unreadable.dismiss")), this))
{
    setObjectName(QStringLiteral("unreadableLinksNoticeFrame"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 18, orange, this), 0,
                   Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_messageLabel->setObjectName(QStringLiteral("unreadableLinksLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    texts->addWidget(m_messageLabel);
    m_errorLabel->setObjectName(QStringLiteral("unreadableCopyErrorLabel"));
    // What failed names a path: outside text.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, Palette::system(Palette::SystemColor::Red));
    m_errorLabel->setPalette(errorPalette);
    m_errorLabel->hide();
    texts->addWidget(m_errorLabel);
    row->addLayout(texts, 1);

    m_saveButton->setObjectName(QStringLiteral("saveUnreadableCopyPushButton"));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &UnreadableLinksNotice::saveCopy);
    row->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    m_dismissButton->setObjectName(QStringLiteral("dismissUnreadableCopyPushButton"));
    m_dismissButton->setAutoDefault(false);
    connect(m_dismissButton, &QPushButton::clicked, this, &UnreadableLinksNotice::dismiss);
    row->addWidget(m_dismissButton, 0, Qt::AlignVCenter);

    connect(&m_store, &LinkStore::unreadableCopyChanged, this, [this] {
        m_errorLabel->hide();
        render();
    });
    render();
}

QString UnreadableLinksNotice::suggestedFileName()
{
    return QStringLiteral("marbletray-unreadable-links-%1.json")
        .arg(QDate::currentDate().toString(Qt::ISODate));
}

void UnreadableLinksNotice::render()
{
    const std::optional<LinkStore::UnreadableCopy> copy = m_store.pendingUnreadableCopy();
    setVisible(copy.has_value());
    if (!copy) {
        return;
    }
    m_messageLabel->setText(copy->links ? Sentence::text("links.unreadable.count %lld", *copy->links)
                                        : Strings::text(QStringLiteral("links.unreadable.all")));
    // Without a chooser there is nowhere to ask; the copy stays kept all the same.
    m_saveButton->setVisible(m_store.fileChooser() != nullptr);
    m_saveButton->setEnabled(!m_saving);
    m_dismissButton->setEnabled(!m_saving);
}

void UnreadableLinksNotice::saveCopy()
{
    const std::optional<LinkStore::UnreadableCopy> copy = m_store.pendingUnreadableCopy();
    FileChooser* chooser = m_store.fileChooser();
    const std::optional<QByteArray> data = copy ? m_store.unreadableCopyData(copy->key) : std::nullopt;
    if (!copy || !chooser || !data || m_saving) {
        Q_EMIT saveFinished();
        return;
    }
    const std::optional<QString> path =
        chooser->chooseCopyDestination(QDir(QDir::homePath()).filePath(suggestedFileName()),
                                       Strings::text(QStringLiteral("links.unreadable.saveTitle")));
    if (!path) {
        Q_EMIT saveFinished();
        return;
    }
    m_saving = true;
    render();
    Dispatch::background(
        this,
        [target = *path, bytes = *data] {
            // The user's links, notes included: for this user alone, wherever it is saved (a
            // link the user chose keeps leading to it).
            FileWriter::Options options;
            options.links = FileWriter::Links::FollowToRegularFile;
            // Saved only once the disk gives back the very bytes.
            options.check = FileWriter::readsBackAsWritten(bytes);
            return FileWriter::write(target, bytes, options);
        },
        [this, key = copy->key, target = *path](const FileWriter::Result& written) {
            m_saving = false;
            if (written.ok()) {
                m_errorLabel->hide();
                m_store.settleUnreadableCopy(key);
            } else {
                unreadableLinksNoticeLog.error("Copie des liens illisibles non enregistrée : %{public}s",
                                               written.error);
                m_errorLabel->setText(writeFailureText("links.unreadable.saveFailed %@", target, written));
                m_errorLabel->show();
            }
            render();
            Q_EMIT saveFinished();
        });
}

void UnreadableLinksNotice::dismiss()
{
    if (const std::optional<LinkStore::UnreadableCopy> copy = m_store.pendingUnreadableCopy()) {
        m_store.settleUnreadableCopy(copy->key);
    }
}

} // namespace marbletray

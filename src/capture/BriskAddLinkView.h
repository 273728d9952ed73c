#pragma once

#include "model/LinkType.h"
#include "platform/files/ExistenceChecker.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;

namespace marbletray {

class BriskAddDropZone;
class LinkStore;
struct LinkItem;

/// The content of the brisk-add window: a typed, dropped or pasted address or path becomes
/// a new link at the top level or in a chosen group. Paths are looked at off the main thread
/// (a hung mount must not freeze the window); an answer counts only while the address field
/// still holds the text it was asked for.
class BriskAddLinkView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskAddLinkView)

public:
    /// Largest drop or paste taken in (bytes of the format read).
    static constexpr qsizetype maxIntakeBytes = 64 * 1024;
    static constexpr int contentWidth = 420;

    BriskAddLinkView(LinkStore& linkStore, std::optional<QUuid> initialGroupId,
                     std::function<void()> onDismiss, ExistenceChecker& checker = ExistenceChecker::shared(),
                     QWidget* parent = nullptr);
    ~BriskAddLinkView() override;

    // ---- Capture rules -----------------------------------------------------------------

    /// Whether `text`, exactly as given, parses as an address with one of the accepted schemes.
    static bool isAcceptedAddress(const QString& text);
    /// Whether `text` begins with "/" or "~".
    static bool isPathText(const QString& text);
    /// `text` with a leading "~" or "~user" replaced by that home folder; anything else as is.
    static QString expandTilde(const QString& text);
    /// `name` less its last extension and dot, counted in graphemes; never empty for a
    /// non-empty name (".bashrc" stays).
    static QString nameWithoutExtension(const QString& name);
    /// The last component of a file path, trailing slashes ignored ("/a/b/" gives "b").
    static QString lastPathComponent(const QString& path);
    /// The symbol shown for a kind of link.
    static QString iconNameFor(LinkType type);

    /// Kind of the trimmed address text: an existing folder or file (as last looked at for
    /// this very text), otherwise an address.
    LinkType detectedType() const;
    QString iconName() const { return iconNameFor(detectedType()); }
    /// Whether the trimmed address text can become a link now.
    bool canAdd() const;
    /// Builds and stores the link, then dismisses; a path is looked at once more first.
    void addLink();

    // ---- Intake ------------------------------------------------------------------------

    /// Takes a drop: the first URI of "text/uri-list", otherwise "text/plain", trimmed.
    /// False when the data offers neither (or is too large); the fields change later, once
    /// the text proves valid.
    bool handleDrop(const QMimeData* data);
    /// Fills the address field from the clipboard: the first line of "text/uri-list" or
    /// "text/x-moz-url", then its file and web addresses, then its text; the first valid wins.
    void pasteFromClipboard();
    /// Whether a drag carrying `data` would be taken.
    static bool acceptsDrag(const QMimeData* data);

    // ---- State -------------------------------------------------------------------------

    QString linkName() const;
    QString linkURL() const;
    std::optional<QUuid> selectedGroupId() const { return m_selectedGroupId; }

    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* urlField() const { return m_urlField; }
    QComboBox* groupPicker() const { return m_groupPicker; }
    QPushButton* pasteButton() const { return m_pasteButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* addButton() const { return m_addButton; }
    BriskAddDropZone* dropZone() const { return m_dropZone; }
    QLabel* captionLabel() const;

Q_SIGNALS:
    /// The address field's kind or validity changed.
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Candidate
    {
        QString text;
        std::optional<QString> name; ///< a name to set while the name field is empty
    };

    void buildPicker();
    void urlTextChanged();
    void refresh();
    /// Tries the candidates in order; the first valid one fills the fields, unless another
    /// intake or an edit came first.
    void takeFirstValid(std::vector<Candidate> candidates, size_t index, quint64 generation);
    void finishAdd(const QString& trimmed, LinkType type);
    static std::optional<Candidate> candidateFromUrl(const QUrl& url);

    LinkStore& m_linkStore;
    std::function<void()> m_onDismiss;
    QPointer<ExistenceChecker> m_checker;
    std::optional<QUuid> m_selectedGroupId;

    /// The trimmed text last looked at and what it named.
    QString m_inspectedText;
    PathKind m_inspectedKind = PathKind::Missing;
    /// Bumped by every intake and every edit of the address field.
    quint64 m_intakeGeneration = 0;
    bool m_adding = false;
    bool m_added = false;

    BriskAddDropZone* m_dropZone = nullptr;
    QComboBox* m_groupPicker = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_urlField = nullptr;
    QPushButton* m_pasteButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_addButton = nullptr;
};

} // namespace marbletray

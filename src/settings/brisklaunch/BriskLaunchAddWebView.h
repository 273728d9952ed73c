#pragma once

#include "launch/BriskLaunchApp.h"
#include "settings/brisklaunch/BriskLaunchLinkSection.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRandomGenerator;

namespace marbletray {

class CapsuleButton;
class ColorGridView;

/// The window-modal sheet that puts a web link into one brisk-launch slot or changes the one
/// it holds: name, address, appearance (preview, one-character glyph, colour, favicon bypass)
/// and, when adding, the user's own web links to pick from. Only http and https addresses
/// are taken; another scheme disables Add with the reason shown. The sheet writes nothing
/// itself: it reports the values once, and its presenter writes them and closes it.
class BriskLaunchAddWebView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchAddWebView)

public:
    static constexpr int sheetWidth = 380;
    static constexpr int listHeight = 160;
    static constexpr int previewSize = 38;

    /// What the sheet hands to its presenter.
    struct Values
    {
        QString name;
        QString urlString;
        std::optional<QByteArray> faviconData;
        std::optional<QString> glyph;
        QString bgColorKey;
        bool bypassFavicon = false;

        bool operator==(const Values&) const = default;
    };

    /// The form's fields.
    struct Form
    {
        QString name;
        QString urlString;
        QString glyph;
        QString bgColor;
        bool bypassFavicon = false;
    };

    BriskLaunchAddWebView(std::optional<BriskLaunchApp> editing, std::vector<BriskLaunchLinkSection> sections,
                          QWidget* parent = nullptr);
    ~BriskLaunchAddWebView() override;

    // ---- Rules ---------------------------------------------------------------------------

    /// The fields a sheet opens with; a colour drawn from `random` where the record has none.
    static Form initialForm(const std::optional<BriskLaunchApp>& editing, QRandomGenerator& random);
    /// The first user-perceived character of `text` (a whole flag or family emoji).
    static QString firstCharacter(const QString& text);
    /// The preview chip's letter: the trimmed glyph's first character as typed, else the
    /// trimmed name's first character upper-cased, else "?".
    static QString previewGlyph(const QString& glyph, const QString& name);
    /// What confirming `form` hands on; none when the address cannot go in a slot. The stored
    /// favicon stays only for an unchanged address without bypass.
    static std::optional<Values> commitValues(const Form& form, const std::optional<BriskLaunchApp>& editing);
    /// What choosing `link` hands on: its name, address and favicon, the sheet's colour.
    static Values chosenValues(const LinkItem& link, const QString& bgColor);
    /// `sections` narrowed to links whose name or address contains `search` (trimmed, NFC,
    /// lower-cased on both sides); sections left empty go.
    static std::vector<BriskLaunchLinkSection>
    filteredSections(const std::vector<BriskLaunchLinkSection>& sections, const QString& search);
    static bool hasExistingLinks(const std::vector<BriskLaunchLinkSection>& sections);

    // ---- State ---------------------------------------------------------------------------

    bool isEditing() const { return m_editing.has_value(); }
    const std::optional<BriskLaunchApp>& editing() const { return m_editing; }
    const Form& form() const { return m_form; }
    bool canAdd() const;
    /// Why the address cannot be added, in words; empty when it can or when it is blank.
    QString addressProblem() const;
    /// Whether the preview shows the stored favicon (else the glyph chip).
    bool previewShowsFavicon() const;
    bool hasSlotChanged() const { return m_slotChanged; }

    /// Confirms the form (Add/Save, Return in the address field): reports the values once.
    void commit();
    /// Chooses one of the user's links: reports its values once.
    void choose(const LinkItem& link);
    /// Says that the slot no longer holds what the sheet opened with; nothing more is reported.
    void showSlotChanged();

Q_SIGNALS:
    void committed(const marbletray::BriskLaunchAddWebView::Values& values);

private:
    void buildForm();
    void buildExistingLinks();
    void fillExistingLinks();
    void updateState();
    void updatePreview();
    void report(const Values& values);

    std::optional<BriskLaunchApp> m_editing;
    std::vector<BriskLaunchLinkSection> m_sections;
    Form m_form;
    QString m_search;
    bool m_slotChanged = false;
    bool m_reported = false;
    /// The links behind the list's rows.
    std::vector<LinkItem> m_rowLinks;

    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_urlField = nullptr;
    QLineEdit* m_glyphField = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_slotChangedLabel = nullptr;
    ColorGridView* m_colors = nullptr;
    QCheckBox* m_bypass = nullptr;
    QLineEdit* m_searchField = nullptr;
    QListWidget* m_list = nullptr;
    CapsuleButton* m_confirm = nullptr;
};

} // namespace marbletray

/*
 * Runs the sheet that adds or edits a web slot. Static functions hold the rules: they fill the
 * form, pick the preview glyph, filter links and turn the form into values. The field handlers
 * write into m_form and then refresh the preview or the state of the confirm button. Both ways
 * out, confirming the form and clicking an existing link, end in report, which emits committed at
 * most once and not at all after showSlotChanged.
 */
#include "settings/brisklaunch/BriskLaunchAddWebView.h"

#include "launch/WebSlotAddress.h"
#include "menu/BriskLaunchGlyphChip.h"
#include "model/LinkItemTables.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"
#include "views/CapsuleButton.h"
#include "views/ColorGridView.h"
#include "views/TextStyles.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace marbletray {
namespace {

// Brings query and candidate to one form before they are compared. Composition matters because an
// accented letter may be stored as one code point or as a letter plus a combining mark, and the
// two would not match otherwise.
QString searchForm(const QString& text)
{
    return text.trimmed().normalized(QString::NormalizationForm_C).toLower();
}

// Absent bytes and bytes that cannot be decoded both give a null image, so callers need a single
// isNull test to fall back.
QImage decodedImage(const std::optional<QByteArray>& bytes)
{
    return bytes ? QImage::fromData(*bytes) : QImage();
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    return TextStyles::secondaryLabel(text, TextStyles::Style::Caption2, parent);
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------------

BriskLaunchAddWebView::Form BriskLaunchAddWebView::initialForm(const std::optional<BriskLaunchApp>& editing,
                                                               QRandomGenerator& random)
{
    const std::vector<ColorEntry> colors = LinkItem::allColors();
    // The bound is exclusive, so the index stays within the list. An empty list must be caught
    // first, as there would be nothing to index.
    const QString randomKey =
        colors.empty() ? QStringLiteral("blue") : colors[size_t(random.bounded(int(colors.size())))].key;
    Form form;
    form.bgColor = randomKey;
    if (editing) {
        form.name = editing->name;
        form.urlString = editing->urlString.value_or(QString());
        form.glyph = editing->glyph.value_or(QString());
        // An edited slot without a stored colour gets the random one, so the form has a colour key
        // in either case.
        form.bgColor = editing->bgColorKey.value_or(randomKey);
        form.bypassFavicon = editing->bypassesFavicon();
    }
    return form;
}

QString BriskLaunchAddWebView::firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Cuts at a grapheme boundary and not after one QChar. A flag emoji of two code points takes
    // four QChars, so the boundary is 4 and the flag stays whole. The fallback of 1 covers the -1
    // that the finder returns when it has no boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

QString BriskLaunchAddWebView::previewGlyph(const QString& glyph, const QString& name)
{
    // A typed glyph wins and keeps its case; otherwise the initial of the name is used in upper
    // case. A blank glyph with the name "news" gives "N", and two blank fields give "?".
    const QString trimmedGlyph = glyph.trimmed();
    if (!trimmedGlyph.isEmpty())
        return firstCharacter(trimmedGlyph);
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return QStringLiteral("?");
    return firstCharacter(trimmedName).toUpper();
}

// Turns the form into the values to store, or into nothing when the address is refused. It depends
// on its arguments alone and touches no widget.
std::optional<BriskLaunchAddWebView::Values>
BriskLaunchAddWebView::commitValues(const Form& form, const std::optional<BriskLaunchApp>& editing)
{
    if (!WebSlotAddress::check(form.urlString).isAccepted())
        return std::nullopt;
    // The stored icon belongs to the stored address, so it is kept only if the text is exactly the
    // same. Even an added slash at the end counts as another address and drops the icon, as does
    // the bypass option.
    const bool sameAddress = editing && editing->urlString && *editing->urlString == form.urlString;
    const bool keepIcon = !form.bypassFavicon && sameAddress;
    Values values;
    values.name = form.name;
    values.urlString = form.urlString;
    values.faviconData = keepIcon ? editing->faviconData : std::nullopt;
    // A blank glyph is left unset instead of being stored as empty text. Name and address are
    // passed on as typed.
    const QString glyph = form.glyph.trimmed();
    if (!glyph.isEmpty())
        values.glyph = glyph;
    values.bgColorKey = form.bgColor;
    values.bypassFavicon = form.bypassFavicon;
    return values;
}

// Takes name, address and icon from the link and the colour from the form. The glyph and the
// bypass flag are not set here and keep the defaults of Values, whatever the form holds.
BriskLaunchAddWebView::Values BriskLaunchAddWebView::chosenValues(const LinkItem& link,
                                                                  const QString& bgColor)
{
    Values values;
    values.name = link.name;
    values.urlString = link.path;
    values.faviconData = link.faviconData;
    values.bgColorKey = bgColor;
    return values;
}

std::vector<BriskLaunchLinkSection>
BriskLaunchAddWebView::filteredSections(const std::vector<BriskLaunchLinkSection>& sections,
                                        const QString& search)
{
    const QString query = searchForm(search);
    // Without a query the sections come back unchanged, including those with no links. With a
    // query, a section that has no match is dropped together with its title.
    if (query.isEmpty())
        return sections;
    std::vector<BriskLaunchLinkSection> result;
    for (const BriskLaunchLinkSection& section : sections) {
        BriskLaunchLinkSection kept{section.id, section.title, {}};
        for (const LinkItem& link : section.links) {
            if (searchForm(link.name).contains(query) || searchForm(link.path).contains(query))
                kept.links.push_back(link);
        }
        if (!kept.links.empty())
            result.push_back(std::move(kept));
    }
    return result;
}

// Sections that hold no links do not count, so a list made of bare titles does not bring up the
// picker.
bool BriskLaunchAddWebView::hasExistingLinks(const std::vector<BriskLaunchLinkSection>& sections)
{
    return std::any_of(sections.begin(), sections.end(),
                       [](const BriskLaunchLinkSection& section) { return !section.links.empty(); });
}

// ---- The sheet --------------------------------------------------------------------------------

BriskLaunchAddWebView::BriskLaunchAddWebView(std::optional<BriskLaunchApp> editing,
                                             std::vector<BriskLaunchLinkSection> sections, QWidget* parent)
    : QDialog(parent)
    , m_editing(std::move(editing))
    , m_sections(std::move(sections))
    , m_form(initialForm(m_editing, *QRandomGenerator::global()))
{
    setObjectName(QStringLiteral("briskLaunchWebSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // Must come before buildForm, which copies the window title into the heading.
    setWindowTitle(Strings::text(isEditing() ? QStringLiteral("brisklaunch.editWeb.title")
                                             : QStringLiteral("brisklaunch.addWeb.title")));
    // The two updates write to widgets that buildForm creates, so they have to follow it.
    buildForm();
    updatePreview();
    updateState();
    m_urlField->setFocus();
}

BriskLaunchAddWebView::~BriskLaunchAddWebView() = default;

void BriskLaunchAddWebView::buildForm()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    m_nameField = new QLineEdit(m_form.name, this);
    m_nameField->setObjectName(QStringLiteral("webNameLineEdit"));
    m_nameField->setPlaceholderText(Strings::text(QStringLiteral("brisklaunch.addWeb.namePlaceholder")));
    fields->addWidget(m_nameField);
    m_urlField = new QLineEdit(m_form.urlString, this);
    m_urlField->setObjectName(QStringLiteral("webUrlLineEdit"));
    m_urlField->setPlaceholderText(Strings::text(QStringLiteral("brisklaunch.addWeb.urlPlaceholder")));
    fields->addWidget(m_urlField);
    m_problem = captionLabel(QString(), this);
    m_problem->setObjectName(QStringLiteral("addressProblemLabel"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    // Stays hidden until updateState finds a problem to show, so it takes no room in the column
    // before that.
    m_problem->hide();
    fields->addWidget(m_problem);
    column->addLayout(fields);

    // Appearance: preview, glyph, colour, bypass.
    auto* appearance = new QVBoxLayout;
    appearance->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("webPreviewLabel"));
    m_preview->setFixedSize(previewSize, previewSize);
    row->addWidget(m_preview);
    m_glyphField = new QLineEdit(m_form.glyph, this);
    m_glyphField->setObjectName(QStringLiteral("webGlyphLineEdit"));
    m_glyphField->setPlaceholderText(Strings::text(QStringLiteral("brisklaunch.addWeb.glyphPlaceholder")));
    m_glyphField->setAlignment(Qt::AlignCenter);
    m_glyphField->setFixedWidth(52);
    row->addWidget(m_glyphField);
    row->addWidget(captionLabel(Strings::text(QStringLiteral("brisklaunch.addWeb.glyphHint")), this));
    row->addStretch(1);
    appearance->addLayout(row);
    m_colors = new ColorGridView(
        m_form.bgColor,
        [this](const QString& key) {
            // A click on the colour already chosen would only redraw the same preview.
            if (key == m_form.bgColor)
                return;
            m_form.bgColor = key;
            m_colors->setSelectedKey(key);
            updatePreview();
        },
        this);
    m_colors->setObjectName(QStringLiteral("webColorGridView"));
    appearance->addWidget(m_colors, 0, Qt::AlignHCenter);
    m_bypass = new QCheckBox(Strings::text(QStringLiteral("brisklaunch.addWeb.bypassFavicon")), this);
    m_bypass->setObjectName(QStringLiteral("bypassFaviconCheckBox"));
    m_bypass->setChecked(m_form.bypassFavicon);
    appearance->addWidget(m_bypass);
    column->addLayout(appearance);

    // The picker is offered for a new slot only. It appends to the same column, so calling it here
    // places it between the appearance fields and the buttons.
    if (!isEditing() && hasExistingLinks(m_sections))
        buildExistingLinks();

    m_slotChangedLabel = captionLabel(Strings::text(QStringLiteral("brisklaunch.addWeb.slotChanged")), this);
    m_slotChangedLabel->setObjectName(QStringLiteral("slotChangedLabel"));
    m_slotChangedLabel->setWordWrap(true);
    m_slotChangedLabel->hide();
    column->addWidget(m_slotChangedLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Capsule buttons are no default buttons: Return in the address field is the one key
    // that confirms, so it acts once.
    auto* cancel = new CapsuleButton(
        QStringLiteral("brisklaunch.addWeb.cancel"), QString(), QColor(), false, false, [this] { reject(); },
        this);
    cancel->setObjectName(QStringLiteral("cancelWebButton"));
    buttons->addWidget(cancel);
    m_confirm = new CapsuleButton(
        isEditing() ? QStringLiteral("brisklaunch.addWeb.save") : QStringLiteral("brisklaunch.addWeb.add"),
        QString(), QColor(), true, false, [this] { commit(); }, this);
    m_confirm->setObjectName(QStringLiteral("confirmWebButton"));
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // The signals are connected after the fields got their first texts, so filling the form does
    // not run the handlers. The constructor makes the first updates itself.
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.name = text;
        updatePreview();
    });
    connect(m_urlField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The address decides the problem text and the confirm button but not the picture, so the
        // preview is not redrawn.
        m_form.urlString = text;
        updateState();
    });
    // Return reaches commit even while the confirm button is disabled, which is why commit tests
    // canAdd itself.
    connect(m_urlField, &QLineEdit::returnPressed, this, &BriskLaunchAddWebView::commit);
    connect(m_glyphField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // One character: whatever an edit leaves, its first character stays.
        const QString first = firstCharacter(text);
        if (first != text) {
            // Setting the text calls this handler again. With "ab" the first call writes "a" and
            // returns; the second finds nothing to cut, stores "a" and redraws the preview.
            m_glyphField->setText(first);
            return;
        }
        m_form.glyph = text;
        updatePreview();
    });
    connect(m_bypass, &QCheckBox::toggled, this, [this](bool on) {
        m_form.bypassFavicon = on;
        updatePreview();
    });
}

void BriskLaunchAddWebView::buildExistingLinks()
{
    // The cast relies on buildForm having installed a QVBoxLayout on the dialog before calling
    // this.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* label = new QLabel(Strings::text(QStringLiteral("brisklaunch.addWeb.fromExisting")), this);
    label->setFont(TextStyles::font(TextStyles::Style::Subheadline));
    layout->addWidget(label);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("existingLinksSearchLineEdit"));
    m_searchField->setPlaceholderText(Strings::text(QStringLiteral("brisklaunch.addWeb.searchPlaceholder")));
    layout->addWidget(m_searchField);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("existingLinksListWidget"));
    m_list->setFixedHeight(listHeight);
    m_list->setIconSize(QSize(16, 16));
    m_list->setMouseTracking(true);
    layout->addWidget(m_list);
    fillExistingLinks();

    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        fillExistingLinks();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Title rows carry no index, so their data is invalid and a click on one chooses nothing.
        // The range test keeps the index within m_rowLinks.
        const QVariant row = item->data(Qt::UserRole);
        if (row.isValid() && row.toInt() >= 0 && row.toInt() < int(m_rowLinks.size()))
            choose(m_rowLinks[size_t(row.toInt())]);
    });
}

void BriskLaunchAddWebView::fillExistingLinks()
{
    // The list and m_rowLinks are emptied together, because the rows store indexes into that
    // vector and old ones would point at the wrong link.
    m_list->clear();
    m_rowLinks.clear();
    const QColor secondary = Palette::secondaryLabel();
    // Drawn once per fill and shared by the rows whose link has no usable icon.
    const QIcon globe(
        QPixmap::fromImage(Symbols::image(QStringLiteral("globe"), 16, secondary, devicePixelRatioF())));
    // Sections with equal ids stay apart: each gets its own header and rows, in order.
    for (const BriskLaunchLinkSection& section : filteredSections(m_sections, m_search)) {
        // A section without a title adds its links directly, with no header row.
        if (section.title) {
            auto* header = new QListWidgetItem(PlainText::oneLine(*section.title), m_list);
            header->setFlags(Qt::NoItemFlags);
            QFont font = TextStyles::font(TextStyles::Style::Caption2);
            font.setWeight(QFont::DemiBold);
            header->setFont(font);
            header->setForeground(secondary);
        }
        for (const LinkItem& link : section.links) {
            auto* row = new QListWidgetItem(PlainText::oneLine(link.name), m_list);
            const QImage favicon = decodedImage(link.faviconData);
            row->setIcon(favicon.isNull() ? globe
                                          : QIcon(QPixmap::fromImage(favicon.scaled(
                                                16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
            row->setToolTip(PlainText::toolTip(link.path));
            // Stored before the push, so the number is the position the link is about to take. It
            // differs from the list row once there are headers: below a first header at row 0, the
            // link at row 1 has index 0.
            row->setData(Qt::UserRole, int(m_rowLinks.size()));
            m_rowLinks.push_back(link);
        }
    }
}

// ---- State ------------------------------------------------------------------------------------

bool BriskLaunchAddWebView::canAdd() const
{
    // The one test behind both the enabled state of the button and commit, so the two cannot
    // disagree.
    return !m_slotChanged && WebSlotAddress::check(m_form.urlString).isAccepted();
}

QString BriskLaunchAddWebView::addressProblem() const
{
    switch (WebSlotAddress::check(m_form.urlString).verdict) {
    case WebSlotAddress::Verdict::NotWeb:
        return Strings::text(QStringLiteral("brisklaunch.addWeb.onlyWeb"));
    case WebSlotAddress::Verdict::Invalid:
        return Strings::text(QStringLiteral("brisklaunch.addWeb.invalid"));
    // An empty field is not reported as a mistake, so a new sheet opens without a complaint.
    case WebSlotAddress::Verdict::Empty:
    case WebSlotAddress::Verdict::Accepted:
        break;
    }
    return {};
}

bool BriskLaunchAddWebView::previewShowsFavicon() const
{
    // A new slot has no stored icon, so its preview is the glyph chip. Stored bytes that do not
    // decode lead to the chip as well.
    return !m_form.bypassFavicon && m_editing && !decodedImage(m_editing->faviconData).isNull();
}

void BriskLaunchAddWebView::updateState()
{
    const QString problem = addressProblem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_confirm->setEnabled(canAdd());
}

void BriskLaunchAddWebView::updatePreview()
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below can use
    // logical coordinates. At a ratio of 2 it has twice the pixels per side and stays sharp.
    QPixmap pixmap(QSize(previewSize, previewSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, previewSize, previewSize);
    if (previewShowsFavicon()) {
        painter.drawImage(square, decodedImage(m_editing->faviconData));
    } else {
        BriskLaunchGlyphChip::paint(painter, square, previewGlyph(m_form.glyph, m_form.name), m_form.bgColor,
                                    palette().color(QPalette::Text));
    }
    // Painting has to be finished before the pixmap is handed to the label.
    painter.end();
    m_preview->setPixmap(pixmap);
}

// ---- Actions ----------------------------------------------------------------------------------

void BriskLaunchAddWebView::report(const Values& values)
{
    // Return, the confirm button and a click in the list can follow one another quickly; the flag
    // lets the first one through and ignores the rest.
    if (m_reported || m_slotChanged)
        return;
    // Set before the signal, so a receiver that leads back here while handling it cannot cause a
    // second emission.
    m_reported = true;
    Q_EMIT committed(values);
}

void BriskLaunchAddWebView::commit()
{
    if (!canAdd())
        return;
    // commitValues checks the address again and may return nothing, so its result is tested before
    // use.
    if (const std::optional<Values> values = commitValues(m_form, m_editing))
        report(*values);
}

void BriskLaunchAddWebView::choose(const LinkItem& link)
{
    // Of the form only the colour is used, so a link can be chosen while the address field is
    // empty or refused.
    report(chosenValues(link, m_form.bgColor));
}

void BriskLaunchAddWebView::showSlotChanged()
{
    // The flag comes before updateState, which reads it through canAdd to disable the button.
    // Nothing here clears it again, and report refuses from now on, so clicks in the link list
    // have no effect either.
    m_slotChanged = true;
    m_slotChangedLabel->show();
    updateState();
}

} // namespace marbletray

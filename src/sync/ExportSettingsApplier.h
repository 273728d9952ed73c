#pragma once

#include "sync/ExportData.h"
#include "widgets/WidgetType.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace marbletray {

class Defaults;

/// Writes the settings blocks of an export document into the real services through their
/// own setters (each stores its value and posts its notifications). Shared by the import and
/// the application of a synced file's settings. Main thread.
namespace ExportSettingsApplier {

/// The weather, system, network, Wi-Fi, clipboard and calendar blocks that are present, in
/// that order. Values outside their lists leave a setting as it was; an absent
/// `menuBarOnly` turns it off; an absent clipboard or calendar colour sets its default.
/// Then the widget order, when the document names one.
void applyWidgetBlocks(const ExportData& document);

/// The quit confirmation and the menu-bar icon of a general block, where present.
void applyGeneralDisplay(Defaults& defaults, const ExportGeneralSettings& general);

/// The widget order a document names: unknown kinds and repeats dropped, missing kinds
/// appended in the default order; none when it names no kind at all.
std::optional<std::vector<WidgetType>> widgetOrder(const QStringList& kinds);

} // namespace ExportSettingsApplier
} // namespace marbletray

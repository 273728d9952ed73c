#pragma once

// The catalogue's one list: every key of the "Localizable" table that has a typed accessor,
// in key order, with its accessor's name and how it takes its value (Plain, Text for "%@",
// Int32 for "%d", Int64 for "%lld"). `Localizable` is generated from it; add a key here and
// to both translation files.
//
// X(name, key, placeholder)
#define MARBLETRAY_LOCALIZABLE_KEYS(X)                                                                       \
    X(backupSectionTitle, "backup.sectionTitle", Plain)                                                      \
    X(editCopy, "edit.copy", Plain)                                                                          \
    X(editCreated, "edit.created %@", Text)                                                                  \
    X(editItemsEmpty, "edit.itemsEmpty", Plain)                                                              \
    X(editModified, "edit.modified %@", Text)                                                                \
    X(editOpen, "edit.open", Plain)                                                                          \
    X(editRevealInFinder, "edit.revealInFinder", Plain)                                                      \
    X(iconBag, "icon.bag", Plain)                                                                            \
    X(iconCake, "icon.cake", Plain)                                                                          \
    X(iconCalendar, "icon.calendar", Plain)                                                                  \
    X(iconCarrot, "icon.carrot", Plain)                                                                      \
    X(iconChart, "icon.chart", Plain)                                                                        \
    X(iconCheck, "icon.check", Plain)                                                                        \
    X(iconChecklist, "icon.checklist", Plain)                                                                \
    X(iconClock, "icon.clock", Plain)                                                                        \
    X(iconCreditcard, "icon.creditcard", Plain)                                                              \
    X(iconCrown, "icon.crown", Plain)                                                                        \
    X(iconDocument, "icon.document", Plain)                                                                  \
    X(iconEnvelope, "icon.envelope", Plain)                                                                  \
    X(iconExclamation, "icon.exclamation", Plain)                                                            \
    X(iconEyeglasses, "icon.eyeglasses", Plain)                                                              \
    X(iconForkknife, "icon.forkknife", Plain)                                                                \
    X(iconHandbag, "icon.handbag", Plain)                                                                    \
    X(iconInfo, "icon.info", Plain)                                                                          \
    X(iconKey, "icon.key", Plain)                                                                            \
    X(iconLeaf, "icon.leaf", Plain)                                                                          \
    X(iconLightbulb, "icon.lightbulb", Plain)                                                                \
    X(iconList, "icon.list", Plain)                                                                          \
    X(iconMap, "icon.map", Plain)                                                                            \
    X(iconMedical, "icon.medical", Plain)                                                                    \
    X(iconMic, "icon.mic", Plain)                                                                            \
    X(iconMug, "icon.mug", Plain)                                                                            \
    X(iconNote, "icon.note", Plain)                                                                          \
    X(iconPeople, "icon.people", Plain)                                                                      \
    X(iconPhone, "icon.phone", Plain)                                                                        \
    X(iconPin, "icon.pin", Plain)                                                                            \
    X(iconPlaintext, "icon.plaintext", Plain)                                                                \
    X(iconQuestion, "icon.question", Plain)                                                                  \
    X(iconSparkles, "icon.sparkles", Plain)                                                                  \
    X(iconTakeout, "icon.takeout", Plain)                                                                    \
    X(iconWarning, "icon.warning", Plain)                                                                    \
    X(iconXmark, "icon.xmark", Plain)                                                                        \
    X(importDuplicatesDetected, "import.duplicatesDetected", Int32)                                          \
    X(menuColored, "menu.colored", Plain)                                                                    \
    X(menuNewLinkShort, "menu.newLinkShort", Plain)                                                          \
    X(menuNewNoteShort, "menu.newNoteShort", Plain)                                                          \
    X(settingsSelectHint, "settings.selectHint", Plain)                                                      \
    X(settingsTabAbout, "settings.tab.about", Plain)                                                         \
    X(sheetSave, "sheet.save", Plain)                                                                        \
    X(syncPreviewAdded, "sync.preview.added", Plain)                                                         \
    X(syncPreviewApply, "sync.preview.apply", Plain)                                                         \
    X(syncPreviewDuplicateInstances, "sync.preview.duplicateInstances", Int32)                               \
    X(syncPreviewDuplicates, "sync.preview.duplicates", Plain)                                               \
    X(syncPreviewDuplicatesDetail, "sync.preview.duplicatesDetail", Plain)                                   \
    X(syncPreviewNoChangesDetail, "sync.preview.noChangesDetail", Plain)                                     \
    X(syncPreviewRemoved, "sync.preview.removed", Plain)                                                     \
    X(syncPreviewTitle, "sync.preview.title", Plain)                                                         \
    X(syncPreviewUpdated, "sync.preview.updated", Plain)                                                     \
    X(syncRemoved, "sync.removed %lld", Int64)                                                               \
    X(syncResultDuplicatesResolved, "sync.result.duplicatesResolved", Int32)                                 \
    X(timerCancel, "timer.cancel", Plain)                                                                    \
    X(timerCustomButton, "timer.customButton", Plain)                                                        \
    X(timerCustomMessage, "timer.customMessage", Plain)                                                      \
    X(timerCustomPlaceholder, "timer.customPlaceholder", Plain)                                              \
    X(timerCustomSubtitle, "timer.customSubtitle", Plain)                                                    \
    X(timerCustomTitle, "timer.customTitle", Plain)                                                          \
    X(timerDoneMessage, "timer.doneMessage %@", Text)                                                        \
    X(timerDoneTitle, "timer.doneTitle", Plain)                                                              \
    X(timerPresetsLabel, "timer.presetsLabel", Plain)                                                        \
    X(timerStartButton, "timer.startButton", Plain)                                                          \
    X(timerStartCustom, "timer.startCustom", Plain)                                                          \
    X(timerSubtitle, "timer.subtitle", Plain)                                                                \
    X(timerTitle, "timer.title", Plain)                                                                      \
    X(timerUnitHours, "timer.unitHours", Plain)                                                              \
    X(timerUnitMinutes, "timer.unitMinutes", Plain)                                                          \
    X(widgetTimer, "widget.timer", Plain)                                                                    \
    X(wifiApNamePlaceholder, "wifi.apNamePlaceholder", Plain)                                                \
    X(wifiApNameTitle, "wifi.apNameTitle", Plain)                                                            \
    X(wifiChannel, "wifi.channel %lld", Int64)                                                               \
    X(wifiDefaultDisplay, "wifi.defaultDisplay", Plain)                                                      \
    X(wifiDisplayAP, "wifi.displayAP", Plain)                                                                \
    X(wifiDisplayNetwork, "wifi.displayNetwork", Plain)                                                      \
    X(wifiNamedAPs, "wifi.namedAPs", Plain)                                                                  \
    X(wifiNotConnected, "wifi.notConnected", Plain)                                                          \
    X(wifiSubtitle, "wifi.subtitle", Plain)                                                                  \
    X(wifiTitle, "wifi.title", Plain)

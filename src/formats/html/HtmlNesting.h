#pragma once

#include <QStringView>

namespace marbletray {

/// How deep the elements of formatted text (HTML) nest once Qt reads it
/// (`QTextDocument::setHtml`), judged before Qt reads it. Qt's reader costs each element a
/// walk over the elements it lies in, so deep nesting costs the square of its depth (tables
/// nested 3,800 deep in 130 KB take seconds), and Qt offers no way to bound its reading nor
/// to see the tree it builds. So a scan of our own reads the markup as Qt's reader does, tag
/// by tag, and follows the elements that reader keeps open. Where Qt may close elements by a
/// rule the scan cannot decide (a paragraph ends the inline elements around it, and styles
/// say which are inline), the scan keeps them open and takes no end tag to close them, so
/// that it never finds less nesting than Qt builds. Linear in the text. The fuzz target
/// html_nesting holds it to the nesting shown by the document Qt makes.
namespace HtmlNesting {

/// The most elements of `html` open at once, one inside the other, read no further than where
/// that passes `stopPast`.
int depth(QStringView html, int stopPast);

} // namespace HtmlNesting
} // namespace marbletray

/*
 * Copies a list of named texts from or to one section of the given archive; the same list can
 * serve both directions.
 */
#include "ui/dialogs/remembered_texts.h"

namespace QV {

void ReadRememberedTexts(IPropertyArchive& archive, std::wstring_view section,
                         const std::vector<RememberedText>& texts)
{
    if (!archive.StartReadSection(section))
        return;
    for (const RememberedText& text : texts)
        archive.ReadString(text.Name, *text.Text);
    archive.EndReadSection();
}

bool WriteRememberedTexts(IPropertyArchive& archive, std::wstring_view section,
                          const std::vector<RememberedText>& texts)
{
    if (!archive.StartWriteSection(section))
        return false;
    bool written = true;
    // The write stands before the && so that a failure does not keep the remaining texts from
    // being written.
    for (const RememberedText& text : texts)
        written = archive.WriteString(text.Name, *text.Text) && written;
    return archive.EndWriteSection() && written;
}

} // namespace QV

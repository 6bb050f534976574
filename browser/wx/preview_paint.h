// Paints a small picture of an image centred on its control over the button
// face, as the owner-drawn preview buttons of the viewer's dialogs draw it
// (the save question, the description sheet). Call from the control's paint
// handler.
#pragma once

class wxWindow;

namespace QV {

class Image;

// An empty preview leaves only the button face.
void PaintCentredPreview(wxWindow& control, const Image& preview);

} // namespace QV
